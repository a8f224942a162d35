// The crafting table of the inventory window: a 3 by 3 grid of ingredient slots filled from the
// colony stock, a result slot and its buttons. A grid that holds a recipe's ingredients, each in
// the position the recipe names, is crafted by hand into the result slot or turned into craft
// orders at a workplace; the table also shows a recipe's pattern and takes a placed item apart.
// In the recipe editor mode it changes the chosen recipe and writes it into the recipe file
// (VoduvTablePanelEditor.cpp). The table owns no layout: it works on elements of its owner's.
#pragma once

#include "Source/Game/render/Sprite.h"
#include "core/BaseString.h"
#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Dialog;
class engLayout;
class engLayoutHint;
class engLayoutObject;
class engXml;
struct Recipe;

class VoduvTablePanel : public ReferenceCount
{
public:
    // What the table reads of and asks of the window that holds it.
    class IOwner
    {
    public:
        virtual ~IOwner() = default;
        // The window whose layout shows the table (its "Help" element takes the refusals).
        virtual const Dialog* GetOwnerDialog() const = 0;
        // How many items one press of the craft button makes.
        virtual int32_t GetCountPerPush() const = 0;
        // The resource selected in the window (the recipe editor's subject); -1 none.
        virtual int32_t GetSelectedResource() const = 0;
        // The window redraws its own contents.
        virtual void Refresh() = 0;
        // The window redraws its equipment view.
        virtual void RefreshEquipment() = 0;
        // The pointer's last screen position (where a refusal's hint points).
        virtual vec2i GetPointer() const = 0;
        // A freshly crafted block, piece of furniture or food went into the stock: the window
        // flies it to a free quick slot of the HUD.
        virtual void FlyProductToFastPanel() {}
    };

    static constexpr int32_t kGridSize = 9;
    // Workplace kinds with rules of their own: the level's exit portal and the upgrade of the
    // colony's main warehouse into a biome portal.
    static constexpr int32_t kWorkplaceLevelPortal = 140;
    static constexpr int32_t kWorkplaceWarehouseUpgrade = 316;
    // The states of the buttons (UpdateButtons).
    static constexpr int32_t kStateIdle = 0;
    static constexpr int32_t kStateCraft = 1;
    static constexpr int32_t kStateExtract = 3;
    // The colour of a pattern's grey ghost in an empty position.
    static constexpr Color4i kGhostColour{180, 180, 180, 120};
    // The achievements of crafting: their names.
    static constexpr const char* kFirstCraft = "ACH_FIRST_VODUV";
    static constexpr const char* kMegaCrafter = "ACH_MEGA_CRAFTER";
    static constexpr const char* kAllCrafted = "ACH_TOTAL_VODUV";
    // Result items at which kMegaCrafter is reached.
    static constexpr int32_t kMegaCrafterCount = 200;
    // The counter of crafted items in the match statistics.
    static constexpr int32_t kCraftedStatistic = 3;

    // An empty table over the owner's layout; neither is owned and both outlive the table.
    VoduvTablePanel(engLayout* layout, IOwner* owner);
    // Stops the effect's timer; result items still waiting go back to the stock and one craft
    // order of them is queued.
    ~VoduvTablePanel() override;
    VoduvTablePanel(const VoduvTablePanel&) = delete;
    VoduvTablePanel& operator=(const VoduvTablePanel&) = delete;

    // ---- The grid ----
    // Position 0 to 8: the unit it holds goes back to the stock; a resource of -1 leaves it
    // empty, any other takes one unit from the stock (empty when the stock has none). Positions
    // outside the grid are ignored.
    void SetSlot(int32_t position, int32_t resource);
    // -1 for an empty position or one outside the grid.
    int32_t GetSlotResource(int32_t position) const;
    int32_t GetPatternResource(int32_t position) const;
    bool IsGridEmpty() const;
    // Every unit goes back to the stock; the chosen recipe is forgotten, and an empty result slot
    // forgets its resource.
    void ClearGrid();
    void ClearPattern();
    // Pattern, grid, matching recipe and result all cleared.
    void Reset();
    // The neighbours of the position that the pattern asks to hold its resource, each one unit
    // from the stock; one neighbour at random when none does.
    void SpreadSlot(int32_t position);
    // The neighbour is drawn with the engine's wrapper of the standard generator (EngRand), so
    // that a run seeded with EngSrand draws the same neighbours.
    void SpreadSlotRandomly(int32_t position);

    // ---- Recipes ----
    // Shows the recipe's pattern; unless patternOnly (or the recipe is still a question) the grid
    // takes its ingredients from the stock.
    void SelectRecipe(int32_t recipe, bool patternOnly);
    // The last recipe in table order that is open (or known), usable and that the grid holds
    // exactly; -1 none.
    void FindMatchingRecipe();
    // The grid holds the recipe's ingredients, each at its position, and nothing more.
    bool GridMatchesRecipe(int32_t recipe) const;
    // How many of the product the stock and the grid make now: the produce count times the sets
    // of ingredients there are, at most 1 for the level portal's recipes.
    int32_t GetMaxVoduvCount(int32_t product) const;
    // Crafts the matching recipe by hand or orders it at its workplace; false when refused.
    bool Voduv();
    bool CanExtract() const;
    // Takes the placed item of the result slot apart into some of its ingredients.
    bool Extract();
    // Gives the result items back to the stock; with refresh the buttons and the window follow.
    void ReturnResult(bool refresh);
    // Puts an item the player dropped into the result slot, to take it apart.
    void PlaceResult(int32_t resource);

    // ---- The elements ----
    void UpdateButtons();
    void UpdateCounts(int32_t product);
    void RefreshResult();
    // Draws the icon record of the grid button's position; false when it has none.
    bool DrawSlotIcon(const engLayoutObject& button);
    // The child of "voduv_group" under the point; null when none.
    engLayoutObject* FindGridButtonAt(const vec2i& point) const;
    bool IsOverGrid(const vec2i& point) const;
    bool IsOverResult(const vec2i& point) const;
    engLayoutObject* GetResultElement() const;
    void StopVoduvEffect();
    // The tooltips over the grid buttons (the held resource's title): the owner passes its
    // pointer events and its frame step on. Null when the layout has no hint panel.
    engLayoutHint* GetHint() const { return m_hint.get(); }
    void HandleHintInput(int32_t kind, int32_t x, int32_t y);
    void UpdateHint(float dt);

    // ---- The recipe editor (VoduvTablePanelEditor.cpp) ----
    // The recipe being edited: the chosen one, else a new recipe for the owner's selected
    // resource, written into the recipe file and the recipe table at once; -1 when none can be.
    int32_t GetEditorRecipe();
    void SetVoduvNeed(int32_t kind);
    void SetGroup(int32_t group);
    // Never below 1.
    void ChangeProduceCount(int32_t difference);
    // Writes the edited recipe's element of the recipe file: its grid as the ingredients (an
    // empty grid keeps them), its workplace, group and product; the file is written also when no
    // element has the recipe's name.
    void SaveRecipe();
    // The ingredient text of the grid: "name-position" for each filled position, joined by ",".
    String BuildIngredientText() const;
    // The text of a workplace kind in the recipe file; empty for kinds without a name.
    static const char* WorkplaceName(int32_t kind);
    // The text of a "produce" attribute.
    static String ProduceText(int32_t product, int32_t count);

    // ---- State ----
    int32_t GetResultResource() const { return m_resultResource; }
    int32_t GetResultCount() const { return m_resultCount; }
    int32_t GetMatchingRecipe() const { return m_matchingRecipe; }
    int32_t GetChosenRecipe() const { return m_chosenRecipe; }
    bool IsPlacedItem() const { return m_placedItem; }
    bool IsCrafted() const { return m_crafted; }
    bool IsQuestion() const { return m_question; }
    int32_t GetButtonState() const { return m_buttonState; }
    // The products crafted by hand, one entry per craft action.
    const std::vector<int32_t>& GetCraftedList() const { return m_craftedList; }

    // The icon of a grid position: the held resource opaque, or the pattern's as a ghost.
    struct SlotIcon
    {
        Ref<Sprite> sprite;
        vec2f position{0, 0};
        Color4i colour{255, 255, 255, 255};
    };
    const std::array<SlotIcon, kGridSize>& GetSlotIcons() const { return m_slotIcons; }

private:
    // The recipe at the index when it exists and is open; null otherwise.
    static Recipe* AvailableRecipe(int32_t index);
    // Shows a refusal on the owner's "Help" element for 3 seconds.
    void Refuse(const char* key, const String& argument = String());
    bool RefuseForWorkplace(const Recipe& recipe, int32_t product);
    void FinishPortalProduct(const Recipe& recipe, int32_t product);
    void SetText(const char* name, const std::u16string& text) const;
    void SetVisible(const char* name, bool visible) const;
    engLayoutObject* Find(const char* name) const;
    int32_t CountPerPush() const;
    // Moves one unit between the stock and a grid position.
    bool TakeFromStock(int32_t position, int32_t resource);
    void ReturnToStock(int32_t position);
    void RebuildSlotIcons();
    // Loads the recipe file for the editor: the user's copy when there is one, else the shipped
    // file. False when it cannot be loaded.
    static bool LoadRecipeFile(engXml& document);

    engLayout* m_layout;
    IOwner* m_owner;
    int32_t m_resultResource = -1;
    int32_t m_matchingRecipe = -1;
    int32_t m_resultCount = 0;
    bool m_placedItem = false;
    std::vector<int32_t> m_craftedList;
    std::array<int32_t, kGridSize> m_grid;
    std::array<int32_t, kGridSize> m_pattern;
    int32_t m_chosenRecipe = -1;
    std::array<SlotIcon, kGridSize> m_slotIcons;
    bool m_crafted = false;
    bool m_question = false;
    int32_t m_buttonState = kStateIdle;
    std::shared_ptr<engLayoutHint> m_hint;
};
