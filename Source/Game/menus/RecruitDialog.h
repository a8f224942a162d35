// The recruit window, on the layout "ui_recruit": four recruit types at fixed prices offered in the
// rows of "avail", the order in the rows of "items" stacked from the top with their counts, and the
// order's total in "allCost". The window only keeps the order within the colony's money at the
// moment a unit is added; the running game pays and hires on "ok".
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One ordered recruit type.
struct RecruitOrder
{
    int32_t type = 0;
    // The price of one unit when the type was first added.
    int32_t price = 0;
    // At least 1 while the entry is in the order.
    int32_t count = 0;
    // The name of the offer row of the type: the kind of creature the game sends.
    std::string name;
};

class RecruitDialog : public Dialog
{
public:
    static constexpr const char* kLayoutName = "ui_recruit";
    static constexpr int32_t kTypeCount = 4;
    // The price of one unit by type.
    static constexpr std::array<int32_t, kTypeCount> kPrices{2, 3, 4, 7};

    RecruitDialog();
    ~RecruitDialog() override = default;

    bool CanBeShown() const override { return true; }
    // Stretches "black_screen" over the screen, shows the window and writes the offer's prices.
    void Show() override;
    // Completed clicks on a row's "add" and on an order row's "dec"; always 0, so the base's
    // buttons give the result.
    uint32_t OnRequest(const engRequest& request) override;

    // Adds a unit of the type when the money stock covers the order with it; false when refused
    // (a type outside 0 to 3, too little money). name: the offer row's name.
    bool Add(int32_t type, const std::string& name);
    // Takes a unit of the type away (the entry goes at count 0) and redraws the order.
    void Dec(int32_t type);
    // Redraws the order: its rows from the top of "items" and the total in "allCost".
    void Refresh();

    // Sum of count x price over the order.
    int32_t GetTotal() const;
    const std::vector<RecruitOrder>& GetOrder() const { return recruitOrder; }

private:
    std::vector<RecruitOrder> recruitOrder;
};
