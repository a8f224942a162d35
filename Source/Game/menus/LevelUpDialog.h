// The window that announces a new colony level, on the layout "mess_levelup". Showing it grants
// the level's awards and lists them: the level's initial equipment (opening recipes and filling
// quick slots as the entries say) and up to two random resources, all put into the stock. It grows
// out of the HUD's experience bar; an award's place shows the resource's title as a hint. Up to
// three elements "r" may offer recipes, which open the recipe window over this one (the dialog
// manager draws it after this window, which was made first).
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/menus/RecipeDialog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class engLayoutHint;

class LevelUpDialog : public Dialog
{
public:
    // One initial-equipment entry given.
    struct Reward
    {
        std::string name;
        int32_t resource = -1;
        // Each given resource is listed once, with amount 1.
        int32_t amount = 1;
    };
    // One award of a showing: the resource and the amount shown.
    struct LevelUpAward
    {
        int32_t resource = -1;
        int32_t amount = 0;
    };
    static constexpr int32_t kRecipeSlots = 3;
    // Random awards fill at most the places 0 and 1.
    static constexpr int32_t kRandomPlaces = 2;
    // The larger side of an award's picture is shown at most this large.
    static constexpr float kAwardIconSide = 50.0f;

    // The window for the colony's new level.
    explicit LevelUpDialog(int32_t level);
    ~LevelUpDialog() override;

    bool CanBeShown() const override { return true; }
    // Grants and shows the awards, then grows out of the experience bar.
    void Show() override;
    // An "r" element's click opens its recipe; always 0.
    uint32_t OnRequest(const engRequest& request) override;
    // While the recipe window is open it runs instead, and this window answers 0.
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;

    int32_t GetLevel() const { return m_level; }
    // The initial-equipment entries the last showing gave.
    const std::vector<Reward>& GetRewards() const { return m_rewards; }
    // The awards of the last showing, in place order.
    const std::vector<LevelUpAward>& GetAwards() const { return m_awards; }
    // The recipe offered on the k-th "r" element; -1 none.
    void SetRecipeSlot(int32_t k, int32_t recipe);
    RecipeDialog* GetRecipePopup() const { return recipePopup.Get(); }
    engLayoutHint* GetHint() const { return hint.get(); }

    // For every entry of the level: an entry naming no resource of the world, or one not available
    // in this game, is skipped; the recipe is opened when the entry says so, its count goes into
    // the stock, and a quick slot from 0 to 17 holds the resource. The given resources, in table
    // order.
    static std::vector<Reward> GiveLevelRewards(int32_t level);
    // The resources a random award may be drawn from, in list order.
    static std::vector<int32_t> RandomCandidates();

private:
    void ShowAwards(engLayoutObject* awards);

    int32_t m_level;
    Ref<RecipeDialog> recipePopup;
    std::array<int32_t, kRecipeSlots> recipeSlots{-1, -1, -1};
    std::shared_ptr<engLayoutHint> hint;
    std::vector<Reward> m_rewards;
    std::vector<LevelUpAward> m_awards;
};
