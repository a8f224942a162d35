// The inventory window's side of crafting: the table's requests, the craft multiplier, the two
// skeleton-drawn buttons and the flying icons.
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "core/Container.h"
#include "core/PropertyEnum.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayoutObject.h"

#include <cmath>

namespace
{
// These keys are shared by AttachSpineButtons, which registers the two buttons under them, and by
// Playing and Play, which look the buttons up. A key used in one place and not the other would
// leave the button unreachable.
const HashString kVoduvButton("voduv");
const HashString kTableButton("table");
// Seconds of the flights and of the pause before the ingredients fly.
constexpr float kIngredientFlight = 0.3f;
constexpr float kIngredientDelay = 0.5f;
constexpr float kProductFlight = 0.5f;
constexpr float kQuickSlotFlight = 1.5f;
// Largest side of a flying ingredient, and of a flying product at zoom 1.
constexpr float kIngredientSide = 50.0f;
constexpr float kProductSide = 60.0f;
constexpr float kHintSeconds = 3.0f;

SpineLayoutManager* Buttons() { return SpineLayoutManager::InstanceIfExists(); }

// The crafting code keeps no state of its own for the buttons: Craft and CycleMultiplier ask here
// which animation runs and decide from its name. Without a layout manager a default HashString
// comes back.
HashString Playing(const HashString& button)
{
    SpineLayoutManager* buttons = Buttons();
    return buttons ? buttons->GetAnimation(button) : HashString();
}

// Does nothing without a layout manager, so callers need no check of their own. A one-shot (loop
// false) ends in the finished listener, which then starts the matching loop.
void Play(const HashString& button, const char* animation, bool loop)
{
    if (SpineLayoutManager* buttons = Buttons())
        buttons->Play(button, HashString(animation), loop ? 1 : 0, 0.0f);
}

// The side of a flying product: the whole part of 60 / zoom, times the zoom.
float ProductSide()
{
    // Rounding down before multiplying back keeps the side a whole number of units at zoom 1 and
    // at most 60. Zoom 1.5 gives 60 / 1.5 = 40, so 60; zoom 0.9 gives 66.67, cut to 66, so 59.4. A
    // zoom of zero or less would break the division and falls back to 60.
    const float zoom = Scale::GetZoom();
    return zoom > 0.0f ? std::floor(kProductSide / zoom) * zoom : kProductSide;
}
} // namespace

// ---- The buttons ----

void InventoryDialog::AttachSpineButtons()
{
    SpineLayoutManager* buttons = SpineLayoutManager::Instance();
    if (engLayoutObject* host = Element("spine_voduv"))
    {
        host->SetVisible(false);
        auto* button = new SpineButton(host, HashString("voduv_button"), String());
        // The listener is bound to this dialog and turns the end of a one-shot into the next loop.
        // It is set before the button gets its first animation.
        button->SetFinishedListener(new Container<InventoryDialog, void(const HashString&, const HashString&)>(
            this, &InventoryDialog::OnVoduvSpineEvent));
        buttons->Add(kVoduvButton, button);
        button->Play(HashString("main"), 1, 0.0f);
        // Set in either branch, so it means that at least one of the two buttons was attached, not
        // both.
        m_spineAttached = true;
    }
    if (engLayoutObject* host = Element("spine_table"))
    {
        host->SetVisible(false);
        auto* button = new SpineButton(host, HashString("voduv_table"), String());
        button->SetFinishedListener(new Container<InventoryDialog, void(const HashString&, const HashString&)>(
            this, &InventoryDialog::OnTableSpineEvent));
        buttons->Add(kTableButton, button);
        button->Play(HashString("1_idle"), 1, 0.0f);
        m_spineAttached = true;
    }
}

// Closes the cycle that Craft opens: when the one-shot "voduv" ends, the glow loops again, and the
// next Craft finds "main_glow" playing and can start the one-shot anew. Other animation names are
// ignored.
void InventoryDialog::OnVoduvSpineEvent(const HashString& animation, const HashString& button)
{
    (void)button;
    if (animation == HashString("voduv"))
        Play(kVoduvButton, "main_glow", true);
}

// Moves the picture from a finished transition to the idle loop of the step it led to, for example
// from "1_to_10" to "10_idle". The multiplier itself was already changed by CycleMultiplier when
// the transition started.
void InventoryDialog::OnTableSpineEvent(const HashString& animation, const HashString& button)
{
    (void)button;
    if (animation == HashString("1_to_10"))
        Play(kTableButton, "10_idle", true);
    else if (animation == HashString("10_to_50"))
        Play(kTableButton, "50_idle", true);
    else if (animation == HashString("50_to_1"))
        Play(kTableButton, "1_idle", true);
}

// Uses the playing animation as the current state, looks it up in the table and starts the next
// transition, so the multiplier goes 1, 10, 50 and back to 1. If no row matches, the multiplier
// stays and the counts are still updated.
void InventoryDialog::CycleMultiplier()
{
    struct Step
    {
        const char* playing;
        const char* next;
        int32_t multiplier;
    };
    // The last three rows handle a press during a transition. While "1_to_10" plays the multiplier
    // is already 10, so another press goes straight to "10_to_50" and 50 without waiting for
    // "10_idle". The names must match those in OnTableSpineEvent.
    static constexpr Step kSteps[] = {
        {"1_idle", "1_to_10", 10},   {"10_idle", "10_to_50", 50}, {"50_idle", "50_to_1", 1},
        {"1_to_10", "10_to_50", 50}, {"10_to_50", "50_to_1", 1},  {"50_to_1", "1_to_10", 10},
    };
    const HashString playing = Playing(kTableButton);
    for (const Step& step : kSteps)
        if (playing == HashString(step.playing))
        {
            Play(kTableButton, step.next, false);
            m_produceMultiplier = step.multiplier;
            break;
        }
    // A resource on the result cell takes precedence; a negative id there means none, and the
    // counts then follow the selected resource.
    m_table->UpdateCounts(m_table->GetResultResource() >= 0 ? m_table->GetResultResource() : m_selected);
}

// ---- The table's requests ----

void InventoryDialog::FillTableWithRecipe()
{
    const VoduvResource* d = VoduvResource::Get(m_selected);
    // An unknown selection passes -1, the same value Craft passes when there is no recipe. The row
    // is selected before the matching, the buttons and the result are brought up to date.
    m_table->SelectRecipe(d ? d->recipeIndex : -1, false);
    m_table->FindMatchingRecipe();
    m_table->UpdateButtons();
    m_table->RefreshResult();
}

void InventoryDialog::FillRecipeRequest()
{
    const VoduvResource* d = VoduvResource::Get(m_selected);
    // A grid that already holds something is left alone, so ingredients the player has placed are
    // not replaced by the recipe.
    if (!d || !m_table->IsGridEmpty())
        return;
    // All three conditions must hold to refuse: a library book resource that was never collected
    // keeps its recipe off the table, except on biome levels.
    if (d->neverCollected && d->HasProperty(Prop_library_book) && !GameSession::IsBiome())
        return;
    FillTableWithRecipe();
    Play(kVoduvButton, "main_glow", true);
}

void InventoryDialog::Craft()
{
    // The one-shot starts only out of the glow, so a second Craft while "voduv" still plays does
    // not restart it. It runs before the attempt, whatever the result of Voduv.
    if (Playing(kVoduvButton) == HashString("main_glow"))
        Play(kVoduvButton, "voduv", false);
    const VoduvResource* selected = VoduvResource::Get(m_selected);
    const int32_t row = selected ? selected->recipeIndex : -1;
    // The selected recipe is filled in just for an empty grid that does not match it already. With
    // ingredients on the grid, Voduv works on what the player has placed.
    if (m_table->IsGridEmpty() && !m_table->GridMatchesRecipe(row))
        FillTableWithRecipe();
    // When nothing was made, the table is redrawn and the steps for a finished product, such as
    // the sound and the count update, are skipped.
    if (!m_table->Voduv())
    {
        RefreshTable();
        return;
    }
    m_techInfoDirty = true;
    const Recipe* recipe = Reciper::GetRecipe(m_table->GetMatchingRecipe());
    // The product comes from the matched recipe; if the table has no valid match, the resource on
    // the result cell stands in for it.
    const int32_t product = recipe ? recipe->product : m_table->GetResultResource();
    if (const VoduvResource* made = VoduvResource::Get(product))
    {
        if (made->name == HashString("club"))
            if (IHudHost* host = IHudHost::Get())
                host->ShowTutorial("go_equip");
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("voduv_default"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    }
    // Selects the recipe that was really matched, which can differ from that of the selected
    // resource. A failed lookup turns into -1, so an index without a recipe is not passed on.
    m_table->SelectRecipe(recipe ? m_table->GetMatchingRecipe() : -1, false);
    RefreshTable();
    OnResourceCountChanged(m_selected);
}

void InventoryDialog::TakeApart()
{
    if (!m_table->IsPlacedItem())
        return;
    // The id is read before Extract, so the stock check and PlaceResult below do not depend on
    // what Extract leaves on the result cell.
    const int32_t product = m_table->GetResultResource();
    if (!m_table->Extract())
    {
        const std::u16string text = Localize(std::string("UnableDisassemble"));
        Helper::Instance()->AddHint(String("Help"), GetLayout(), vec2f(m_pointer.x, m_pointer.y),
                                    String(WideToUtf8String(text)), kHintSeconds, Helper::kScreenPoint, true,
                                    Helper::kStylePop);
        return;
    }
    // The flight reads its icons from the table's pattern, so it must start before ClearPattern or
    // Reset below.
    FlyIngredientsOut();
    if (VoduvResource::GetStockCountAt(product) > 0)
    {
        // The next unit waits on the product cell.
        m_table->PlaceResult(product);
        m_table->ClearPattern();
        m_table->ClearGrid();
    }
    else
        m_table->Reset();
    m_table->RefreshResult();
    m_table->UpdateButtons();
}

void InventoryDialog::ClearTable()
{
    m_table->ClearGrid();
    m_table->RefreshResult();
    m_table->UpdateButtons();
}

void InventoryDialog::DescribeSelection()
{
    if (!VoduvResource::Get(m_selected))
        return;
    if (IHudHost* host = IHudHost::Get())
        host->ShowItemDescription(m_selected);
}

void InventoryDialog::PointAtMissingIngredient(const engLayoutObject* cell)
{
    const engLayoutObject* group = cell ? cell->GetParent() : nullptr;
    // The position of the cell within its parent serves as the slot index, so the layout must keep
    // the grid cells in slot order. A cell that is missing, outside the grid or already filled is
    // ignored.
    const int32_t k = group ? group->IndexOfChild(cell) : -1;
    if (k < 0 || k >= VoduvTablePanel::kGridSize || m_table->GetSlotResource(k) != -1 || m_table->IsQuestion())
        return;
    const int32_t wanted = m_table->GetPatternResource(k);
    if (!VoduvResource::Get(wanted))
        return;
    BuildGroups();
    FocusResource(wanted);
}

// ---- Flights ----

void InventoryDialog::FlyIngredientsOut()
{
    // Taking apart another item during a flight stops and drops the earlier icons, so the list
    // holds the icons of one item at a time.
    for (const Ref<Sprite>& sprite : m_flyingIngredients)
        sprite->StopAll();
    m_flyingIngredients.clear();
    engLayoutObject* cells = CellGroup();
    engLayoutObject* table = Element("voduv_group");
    if (!cells || !table)
        return;
    const vec2f target = Rounded(cells->GetWorldPosition());
    for (int k = 0; k < VoduvTablePanel::kGridSize && k < table->GetChildCount(); ++k)
    {
        const int32_t resource = m_table->GetPatternResource(k);
        Ref<Sprite> sprite = IconSprite(resource);
        if (!sprite)
            continue;
        const vec2i size = sprite->GetSize();
        // Icons are shrunk here but not enlarged: one of 80 by 40 is fitted to 50, while one of 40
        // by 40 keeps its size.
        if (static_cast<float>(std::max(size.x, size.y)) > kIngredientSide)
            sprite->ScaleToFit(kIngredientSide, false);
        const vec2f start = Rounded(table->GetChild(k)->GetWorldPosition());
        sprite->SetPosition(start);
        // Move and fade share the same delay and length, so the icon waits 0.5 seconds, then
        // travels and fades together until 0.8 seconds.
        sprite->AddAnimation(new AniMove(start, target, kIngredientFlight), kIngredientDelay);
        sprite->AddAnimation(new AniFadeOut(kIngredientFlight), kIngredientDelay);
        m_flyingIngredients.push_back(sprite);
    }
}

void InventoryDialog::FlyProductToInventory()
{
    const int32_t product = m_table->GetResultResource();
    if (m_table->GetResultCount() == 0 || !VoduvResource::Get(product))
        return;
    int32_t cell = FocusResource(product);
    if (cell == -1)
    {
        // A product without a cell in the lists would give the flight no target. It is forced into
        // the lists, the groups are rebuilt, and the search is repeated.
        s_forceListed.insert(product);
        BuildGroups();
        UpdateTabs(false);
        cell = FocusResource(product);
    }
    engLayoutObject* productCell = m_table->GetResultElement();
    engLayoutObject* cells = CellGroup();
    engLayoutObject* target = cells && cell >= 0 ? cells->GetChild(cell) : nullptr;
    if (productCell && target)
        if (Ref<Sprite> sprite = IconSprite(product))
        {
            sprite->ScaleToFit(ProductSide(), false);
            sprite->StopAll();
            const vec2f start = Rounded(productCell->GetWorldPosition());
            sprite->SetPosition(start);
            sprite->AddAnimation(new AniMove(start, Rounded(target->GetWorldPosition()), kProductFlight));
            // Must be set before CheckCell, which otherwise moves the product at once. With a
            // flight under way, AdvanceFlights returns the result when the icon arrives.
            m_flyingProduct = sprite;
        }
    // Without a flight the selection below moves the product into the stock at once.
    CheckCell(cell);
}

void InventoryDialog::FlyProductToFastPanel()
{
    const int32_t product = m_table->GetResultResource();
    FastPanelDialog* hud = FastPanelDialog::Current();
    if (!VoduvResource::Get(product) || !hud)
        return;
    int32_t free = -1;
    for (int32_t i = 0; i < FastPanelDialog::kSlotCount; ++i)
    {
        const int32_t held = hud->GetSlot(i);
        // The scan runs to the end even after a free slot is found, because the product may sit
        // further on. With slots -1, 7, 5 and product 5, slot 0 is noted as free, but slot 2 ends
        // the call without a duplicate.
        if (held == product)
            return;
        if (held == -1 && free == -1)
            free = i;
    }
    if (free == -1)
        return;
    engLayoutObject* productCell = m_table->GetResultElement();
    // A free slot past the first kPageSlots gets no button here, so the product is assigned to it
    // without a flight.
    engLayoutObject* slot = free < FastPanelDialog::kPageSlots ? hud->GetSlotButton(free) : nullptr;
    if (productCell && slot)
        if (Ref<Sprite> sprite = IconSprite(product))
        {
            sprite->ScaleToFit(ProductSide(), false);
            sprite->StopAll();
            const vec2f start = Rounded(productCell->GetWorldPosition());
            sprite->SetPosition(start);
            sprite->AddAnimation(new AniSineOutMove(start, Rounded(slot->GetWorldPosition()), kQuickSlotFlight));
            // This flight is handed to the HUD host and is not among those AdvanceFlights moves.
            if (IHudHost* host = IHudHost::Get())
                host->AddHudFlight(sprite, product, free);
        }
    // The slot is filled at once, not on arrival, so a repeated call finds the product held and
    // stops.
    hud->SetSlot(free, product, false);
    hud->SetSlotFlag(free, false);
}

void InventoryDialog::AdvanceFlights(float dt)
{
    if (m_flyingProduct)
    {
        if (m_flyingProduct->IsAnyPlaying())
            m_flyingProduct->UpdateAnimations(dt);
        // Asked again after the update, so a flight that ends in this step is completed in the
        // same call. Clearing the pointer first makes the return of the product happen once per
        // flight.
        if (!m_flyingProduct->IsAnyPlaying())
        {
            m_flyingProduct = nullptr;
            m_table->ReturnResult(true);
            m_table->UpdateButtons();
            if (FastPanelDialog* hud = FastPanelDialog::Current())
                hud->UpdateCharacterPanel();
        }
    }
    for (const Ref<Sprite>& sprite : m_flyingIngredients)
        if (sprite->IsAnyPlaying())
            sprite->UpdateAnimations(dt);
}

vec2f InventoryDialog::GetProductCellPosition() const
{
    const engLayoutObject* product = m_table->GetResultElement();
    return product ? product->GetWorldPosition() : vec2f(0.0f, 0.0f);
}

void InventoryDialog::Draw()
{
    // The icons are drawn after the window so that they lie above it, with the product on top of
    // the ingredients.
    Dialog::Draw();
    if (!IsShown())
        return;
    for (const Ref<Sprite>& sprite : m_flyingIngredients)
        sprite->Draw(false);
    if (m_flyingProduct)
        m_flyingProduct->Draw(false);
}
