// The window that describes one resource and the recipe that makes it: its title and description,
// the yield of one craft, the workshop it needs, its stats, a large picture, and the ingredients on
// a three-by-three grid (question marks while the recipe is unknown). It opens with a short fade
// (growing out of a point when the slide-in is set), and any click fades it out and answers "ok".
// Other description windows derive from it: they replace Show and keep the closing on a click, the
// hint binding and the drawing of the ingredient icons.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/render/Sprite.h"
#include "framework/layout/engLayout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class engLayoutHint;
class engParticleEmitterRef;

class RecipeDialog : public Dialog
{
public:
    // The stat kinds, each shown by the layout element of kStatElements at its number.
    enum StatKind : int32_t
    {
        kStatArmor = 0,
        kStatDamage = 1,
        kStatDurability = 2,
        kStatFeeding = 3,
        kStatMining = 4,
        kStatComfort = 5,
        kStatLumbering = 6,
        kStatHealing = 7,
        kStatAccuracy = 8,
        kStatDistance = 9,
        kStatSlowdown = 10,
    };
    static constexpr int32_t kStatKindCount = 11;
    static constexpr std::array<const char*, kStatKindCount> kStatElements = {
        "armor",     "damage",  "durability", "feeding",  "minning", "comfort",
        "lumbering", "healing", "accuracy",   "distance", "slowdown"};
    // Multipliers exist for the kinds 0 to 6.
    static constexpr int32_t kMultiplierCount = 7;

    struct StatLine
    {
        int32_t kind = 0;
        std::string text;
    };

    // One cell of the ingredient grid: the ingredient's icon, and its glow for a shining one.
    struct IngredientIcon
    {
        Ref<Sprite> icon;
        std::shared_ptr<engParticleEmitterRef> glow;
        // Seconds before the glow starts to animate.
        float glowDelay = 0.0f;
    };

    // Largest side of a drawn ingredient icon.
    static constexpr float kIngredientSide = 65.0f;
    static constexpr float kFadeInTime = 0.2f;
    static constexpr float kFadeOutTime = 0.5f;

    // The window on "Layouts/<layoutName>.xml", without the base's show animation and not cached.
    explicit RecipeDialog(String layoutName);
    ~RecipeDialog() override;

    bool CanBeShown() const override { return true; }
    // Fills the window for the resource and plays the opening animation; nothing without a layout.
    void Show() override;
    // A click, once no animation runs, starts the closing fade; always 0.
    uint32_t OnRequest(const engRequest& request) override;
    // The hint and the glows advance; "ok" once the closing fade has ended.
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    bool OnKey(int32_t key, bool pressed) override { return Dialog::OnKey(key, pressed); }

    // The layout's file was read.
    bool IsLayoutLoaded() const;

    void SetResourceIndex(int32_t index) { resourceIndex = index; }
    int32_t GetResourceIndex() const { return resourceIndex; }
    // Set for a picked-up scroll: showing makes the recipe known first.
    void SetLearnOnShow(bool on) { learnOnShow = on; }
    bool GetLearnOnShow() const { return learnOnShow; }
    uint32_t GetPendingResult() const { return pendingResult; }
    const std::vector<IngredientIcon>& GetIngredientIcons() const { return ingredientIcons; }
    engLayoutHint* GetHint() const { return hint.get(); }

    // Appends the stat lines of the resource at the index (nothing for an index outside the list).
    // Reads the multipliers: call InitStatMultipliers first.
    static void BuildStatList(int32_t resource, std::vector<StatLine>& list);
    // Builds the multiplier table from the world's resources on the first call that finds it
    // empty; once built it stays for the program's run.
    static void InitStatMultipliers();
    static float GetStatMultiplier(int32_t kind);
    static bool AreStatMultipliersBuilt();
    // Empties the table, so that a test can build it from its own resources.
    static void ResetStatMultipliersForTest();
    // The stat lines of a resource as the equipment hint shows them: (kind, wide text) pairs.
    static std::vector<std::pair<int32_t, std::u16string>> EquipHintLines(int32_t resource);

protected:
    // Draws the ingredient icons (and their glows) into the elements named "ico".
    class ItemDrawListener : public engLayout::Listener
    {
    public:
        ItemDrawListener(RecipeDialog* dialog, engLayout* layout) : m_dialog(dialog), m_layout(layout) {}
        bool OnDrawObject(engLayoutObject* object, bool before) override;

    private:
        RecipeDialog* m_dialog;
        engLayout* m_layout;
    };

    // A text element's first argument, converted from UTF-8.
    void SetElementText(std::string_view name, std::string_view utf8);
    void SetElementVisible(std::string_view name, bool on);

    bool learnOnShow = false;
    std::vector<IngredientIcon> ingredientIcons;
    int32_t resourceIndex = -1;
    uint32_t pendingResult = 0;
    std::shared_ptr<engLayoutHint> hint;

private:
    void FillStats();
    void FillPicture(const class VoduvResource& resource);
    void FillIngredients(int32_t recipeIndex, bool found, bool available);
    void PlayOpening();
};
