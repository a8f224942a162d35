// The shop window, on the layout "ui_shop": the offered resources sorted into seven categories
// (the exclusive goods, then mining, half-finished goods, blocks, equipment, furniture and food),
// ten to a page with title, icon, description, price and pack size; the selected one in a detail
// panel with the colony's money; "buy" takes the price from the money stock at once and lists the
// bought units, which the running game drops at the shop when the window closes. A purchase is told
// to the quests, the profile's spending total and every behaviour listed under IShopHandler. A drag
// of more than 200 units over the window turns the page; the offer is built again at dawn.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IGameWorld;
class engLayoutObject;

// One category of the offer.
struct ShopCategory
{
    std::vector<int32_t> items;
    int32_t id = 0;
    int32_t page = 0;
    // (items - 1) / 10 + 1, truncated: an empty category has one page.
    int32_t pageCount = 1;
};

class ShopDialog : public Dialog
{
public:
    static constexpr int32_t kCategoryCount = 7;
    static constexpr int32_t kPageSize = 10;
    // A drag longer than this turns the page.
    static constexpr float kSwipeDistance = 200.0f;
    // Longer descriptions are cut: bytes in a list slot, characters in the detail panel.
    static constexpr size_t kSlotDescriptionBytes = 50;
    static constexpr size_t kPanelDescriptionChars = 100;
    // The largest icon side shown unscaled.
    static constexpr float kIconSide = 80.0f;
    // The profile's spending total above which the shopping achievement unlocks.
    static constexpr int32_t kAchievementTotal = 199;

    ShopDialog();
    // Saves the player profile.
    ~ShopDialog() override;

    bool CanBeShown() const override { return true; }
    // Clears the event log's hero and shop events, then shows the offer.
    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    // The base's answer; the offer is rebuilt when the day turns from phase 4 to phase 5.
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    bool OnKey(int32_t key, bool pressed) override { return Dialog::OnKey(key, pressed); }

    void BuildCategories();
    void ShowPage();
    void ShowItemInfo();
    void UpdatePageMarks();
    void OnCategoryChanged();
    // The deferred refresh after a change of money: the detail panel with the money.
    void UpdateMoney()
    {
        ++m_moneyRefreshes;
        ShowItemInfo();
    }
    int GetMoneyRefreshes() const { return m_moneyRefreshes; }

    // Buys the resource at the position of the current category; false when refused.
    bool Buy(int32_t position);
    // Every behaviour listed under IShopHandler hears of the bought resource, in list order.
    static void NotifyBought(int32_t resourceId);

    const std::vector<int32_t>& GetBoughtItems() const { return boughtItems; }
    const std::array<ShopCategory, kCategoryCount>& GetCategories() const { return categories; }
    int32_t GetCurrentCategory() const { return currentCategory; }
    int32_t GetSelectedItem() const { return selectedItem; }
    void SetSelectedItem(int32_t position) { selectedItem = position; }
    // The page shown of the current category; 0 without one.
    int32_t GetPage() const;

    // A resource is offered when it is allowed in this world, its pack size is not 0 and it is none
    // of the base equipment or "no_shop".
    static bool IsOffered(int32_t resource);
    // The category of an offered resource: 0 "exclusive", else its application 1 to 6; -1 none.
    static int32_t CategoryOf(int32_t resource);
    // The text cut to at most max bytes at a whole UTF-8 character, followed by "..." when cut.
    static std::string CutBytes(const std::string& text, size_t max);
    // The wide text cut to max characters followed by "..." when longer.
    static std::u16string CutChars(const std::u16string& text, size_t max);
    // 80 / the larger side of the icon when that is over 80, else 1.
    static float IconScale(int32_t resource);

private:
    ShopCategory* Current();
    bool InCurrent(int32_t position);
    void TurnPage(int32_t delta);
    void FillSlot(engLayoutObject* slot, int32_t resource, int32_t position);
    void SetText(engLayoutObject* parent, std::string_view name, const std::u16string& text);

    std::vector<int32_t> boughtItems;
    IGameWorld* world = nullptr;
    std::array<ShopCategory, kCategoryCount> categories;
    int32_t currentCategory = -1;
    bool rebuildAtDawn = false;
    int32_t selectedItem = -1;
    bool swiped = false;
    vec2i pressPoint{0, 0};
    vec2i pointerPoint{0, 0};
    bool pressed = false;
    engLayoutObject* itemsHit = nullptr;
    int m_moneyRefreshes = 0;
};
