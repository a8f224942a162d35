// The crafting table: its grid and pattern, matching and crafting, taking apart, and the elements
// it drives in its owner's layout (the recipe editor: VoduvTablePanelEditor.cpp).
#include "Source/Game/hud/VoduvTablePanel.h"
#include "Source/Game/hud/LayoutTexts.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engLocal.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutEffect.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace
{
// Voduv starts the timer under this name and the destructor removes it by the same name, so both
// must use this constant.
constexpr const char* kEffectTimer = "stop_voduv";
constexpr float kEffectSeconds = 1.0f;
constexpr float kHintSeconds = 3.0f;
constexpr float kIconSide = 65.0f;
constexpr const char* kSlotRight = "gfx/ui/new_interface/crafting/voduv_slot_right";
constexpr const char* kSlotWrong = "gfx/ui/new_interface/crafting/voduv_slot_wrong";

// The localised names of the workplaces a refusal names; null for kinds without one.
const char* DeviceTitle(int32_t kind)
{
    switch (kind)
    {
    case Prop_kitchen: return "Kitchen";
    case Prop_lab: return "Lab";
    case Prop_workshop: return "Workshop";
    case Prop_smithy: return "Smithy";
    case Prop_workbench: return "Workbench";
    case Prop_millstone: return "Millstone";
    case Prop_library: return "Library";
    default: return nullptr;
    }
}

// A workplace whose recipes become craft orders for the dwarves.
bool IsOrderedWorkplace(int32_t kind)
{
    // Kind 0 needs no workplace. For it and the two excluded kinds, Voduv puts the product
    // straight into the result slot.
    return kind != 0 && kind != VoduvTablePanel::kWorkplaceLevelPortal &&
           kind != VoduvTablePanel::kWorkplaceWarehouseUpgrade;
}

std::u16string Number(int32_t value) { return Utf8ToWideString(std::to_string(value)); }

bool IsValidResource(int32_t resource) { return VoduvResource::Get(resource) != nullptr; }

// A save header exists and its technology mode is not the sandbox.
bool HasTechTree()
{
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    return header && header->gameKind != RecipeServices::kSandbox;
}

bool UnlimitedClient() { return NetworkHelper::HlkClientExists() && GameSession::IsUnlimitedResources(); }
} // namespace

VoduvTablePanel::VoduvTablePanel(engLayout* layout, IOwner* owner) : m_layout(layout), m_owner(owner)
{
    // -1 marks an empty cell in both arrays; the code tests for it with "< 0".
    m_grid.fill(-1);
    m_pattern.fill(-1);
    if (m_layout)
        m_hint = std::make_shared<engLayoutHint>(m_layout, std::string(), 0.0f, engLayoutHint::kShowPlain,
                                                 engLayoutHint::kAtPointer, engLayoutHint::kTriggerPressSoon);
}

void VoduvTablePanel::HandleHintInput(int32_t kind, int32_t x, int32_t y)
{
    if (m_hint)
        m_hint->HandleInput(kind, x, y);
}

void VoduvTablePanel::UpdateHint(float dt)
{
    if (m_hint)
        m_hint->Update(dt);
}

VoduvTablePanel::~VoduvTablePanel()
{
    // The timer calls StopVoduvEffect through a raw pointer to this panel, so it has to go before
    // the panel does.
    engTimerManager::Instance()->Remove(HashString(kEffectTimer));
    if (m_resultCount > 0)
    {
        // The waiting items are not lost: back into the stock, and one craft order stands for
        // the result the player did not take.
        if (VoduvResource* result = VoduvResource::Get(m_resultResource))
            result->ChangeStock(m_resultCount, true);
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->AddVoduvOrders(m_resultResource, 1, 0);
    }
}

// ---- The grid ----

bool VoduvTablePanel::TakeFromStock(int32_t position, int32_t resource)
{
    // The cell is written only after the stock has given up a unit, so a unit is never counted in
    // both places. The position is not tested and an old content would be overwritten without
    // being returned, so callers pass a valid, empty cell.
    VoduvResource* r = VoduvResource::Get(resource);
    if (!r || VoduvResource::GetStockCountAt(resource) < 1 || !r->ChangeStock(-1, true))
        return false;
    m_grid[static_cast<size_t>(position)] = resource;
    return true;
}

// The reverse of TakeFromStock. The cell ends up empty whether or not its resource could be found;
// the position must be valid.
void VoduvTablePanel::ReturnToStock(int32_t position)
{
    int32_t& held = m_grid[static_cast<size_t>(position)];
    if (VoduvResource* r = VoduvResource::Get(held))
        r->ChangeStock(1, true);
    held = -1;
}

void VoduvTablePanel::SetSlot(int32_t position, int32_t resource)
{
    if (position < 0 || position >= kGridSize)
        return;
    // Returning the old unit first lets it be taken again: with a stock of 0 and the same resource
    // in the cell, the stock rises to 1 and the unit goes back in. If the stock cannot supply the
    // new resource, the cell stays empty.
    ReturnToStock(position);
    if (resource >= 0)
        TakeFromStock(position, resource);
}

int32_t VoduvTablePanel::GetSlotResource(int32_t position) const
{
    // A position outside the grid reads the same as an empty cell, so callers need no range test
    // of their own.
    return position >= 0 && position < kGridSize ? m_grid[static_cast<size_t>(position)] : -1;
}

int32_t VoduvTablePanel::GetPatternResource(int32_t position) const
{
    return position >= 0 && position < kGridSize ? m_pattern[static_cast<size_t>(position)] : -1;
}

bool VoduvTablePanel::IsGridEmpty() const
{
    return std::all_of(m_grid.begin(), m_grid.end(), [](int32_t r) { return r < 0; });
}

void VoduvTablePanel::ClearGrid()
{
    // Every held unit goes back to the stock, so this must not be used to consume ingredients;
    // Voduv empties the array directly for that.
    for (int32_t p = 0; p < kGridSize; ++p)
        ReturnToStock(p);
    m_chosenRecipe = -1;
    // While items wait in the result slot their resource must stay known, or ReturnResult could
    // not put them back.
    if (m_resultCount == 0)
        m_resultResource = -1;
}

void VoduvTablePanel::ClearPattern()
{
    m_pattern.fill(-1);
    m_chosenRecipe = -1;
}

// A waiting result is dropped here without going to the stock, whereas the units in the grid are
// returned. ReturnResult is the method that books a result.
void VoduvTablePanel::Reset()
{
    ClearPattern();
    ClearGrid();
    m_matchingRecipe = -1;
    m_resultResource = -1;
    m_resultCount = 0;
    m_placedItem = false;
}

void VoduvTablePanel::SpreadSlot(int32_t position)
{
    const int32_t resource = GetSlotResource(position);
    if (resource < 0)
        return;
    // Cells are numbered row by row, three to a row. Position 5 is row 1, column 2, so its
    // neighbours, diagonals included, are 1, 2, 4, 7 and 8.
    const int32_t row = position / 3;
    const int32_t column = position % 3;
    bool any = false;
    for (int32_t y = std::max(row - 1, 0); y <= std::min(row + 1, 2); ++y)
        for (int32_t x = std::max(column - 1, 0); x <= std::min(column + 1, 2); ++x)
        {
            const int32_t p = y * 3 + x;
            if (p == position || m_pattern[static_cast<size_t>(p)] != resource || m_grid[static_cast<size_t>(p)] >= 0)
                continue;
            // Set even if the stock turns out to be empty: once a free neighbour asks for the
            // resource, the random fallback is not used.
            any = true;
            TakeFromStock(p, resource);
        }
    // No free neighbour wants the resource, so a single unit goes to some free neighbour outside
    // the pattern's wishes.
    if (!any)
        SpreadSlotRandomly(position);
}

void VoduvTablePanel::SpreadSlotRandomly(int32_t position)
{
    const int32_t resource = GetSlotResource(position);
    if (resource < 0)
        return;
    const int32_t row = position / 3;
    const int32_t column = position % 3;
    std::vector<int32_t> asked;
    std::vector<int32_t> empty;
    for (int32_t y = std::max(row - 1, 0); y <= std::min(row + 1, 2); ++y)
        for (int32_t x = std::max(column - 1, 0); x <= std::min(column + 1, 2); ++x)
        {
            const int32_t p = y * 3 + x;
            if (p == position || m_grid[static_cast<size_t>(p)] >= 0)
                continue;
            empty.push_back(p);
            if (m_pattern[static_cast<size_t>(p)] == resource)
                asked.push_back(p);
        }
    // Free neighbours whose pattern asks for the resource take precedence; other free ones serve
    // when there are none. Called from SpreadSlot, the first list is empty.
    const std::vector<int32_t>& candidates = asked.empty() ? empty : asked;
    if (candidates.empty())
        return;
    // The candidate list is known not to be empty, which keeps the modulo valid. One unit is
    // placed, or none when the stock is out.
    TakeFromStock(candidates[static_cast<size_t>(EngRand()) % candidates.size()], resource);
}

// ---- Recipes ----

Recipe* VoduvTablePanel::AvailableRecipe(int32_t index)
{
    // Callers pass stored indices that may be -1 for no recipe, so the null test matters as much
    // as the allowed flag.
    Recipe* recipe = Reciper::GetRecipe(index);
    return recipe && recipe->allowed ? recipe : nullptr;
}

void VoduvTablePanel::SelectRecipe(int32_t index, bool patternOnly)
{
    // Runs before m_chosenRecipe is set, because ClearGrid resets it. It also puts the old units
    // back, so the new recipe can use them.
    ClearGrid();
    m_pattern.fill(-1);
    m_question = false;
    SetVisible("qsign", false);
    if (Recipe* recipe = AvailableRecipe(index))
    {
        m_chosenRecipe = index;
        const VoduvResource* product = recipe->GetProduct();
        // With a technology tree, a recipe that cannot be crafted or whose product is magic stays
        // chosen but shows no pattern and takes nothing from the stock.
        if (HasTechTree() && (!recipe->IsCraftable() || (product && product->HasProperty(Prop_magic))))
        {
            RefreshResult();
            UpdateButtons();
            return;
        }
        // An unavailable recipe still shows its pattern, but with question marks and an unfilled
        // grid.
        if (!Reciper::IsRecipeAvailable(index))
            m_question = true;
        for (const Recipe::Ingredient& ingredient : recipe->ingredients)
        {
            // Recipe cells count from 1 and grid positions from 0, so cell 1 fills position 0.
            // Entries with a cell outside the grid or an unknown resource are skipped.
            if (ingredient.cell < 1 || ingredient.cell > kGridSize || !IsValidResource(ingredient.resource))
                continue;
            const int32_t p = ingredient.cell - 1;
            m_pattern[static_cast<size_t>(p)] = ingredient.resource;
            if (!patternOnly && !m_question)
                SetSlot(p, ingredient.resource);
        }
        // The grid was just emptied and an empty grid matches nothing, so this clears an earlier
        // match and the placed-item flag.
        if (patternOnly)
            FindMatchingRecipe();
        RefreshResult();
    }
    UpdateButtons();
}

bool VoduvTablePanel::GridMatchesRecipe(int32_t index) const
{
    const Recipe* recipe = AvailableRecipe(index);
    // An empty grid is refused at once, so a recipe without ingredients cannot match it.
    if (!recipe || IsGridEmpty())
        return false;
    int32_t filled = 0;
    for (int32_t p = 0; p < kGridSize; ++p)
    {
        const int32_t held = m_grid[static_cast<size_t>(p)];
        if (held < 0)
            continue;
        ++filled;
        // Resource and cell must both agree; a correct shape shifted by one cell does not match.
        const bool listed =
            std::any_of(recipe->ingredients.begin(), recipe->ingredients.end(),
                        [&](const Recipe::Ingredient& i) { return i.resource == held && i.cell == p + 1; });
        if (!listed)
            return false;
    }
    // The loop only proves that nothing wrong lies in the grid; the count proves that nothing is
    // missing. Two correct units of a recipe with three ingredients pass the loop and fail here.
    return filled == static_cast<int32_t>(recipe->ingredients.size());
}

void VoduvTablePanel::FindMatchingRecipe()
{
    // Searching for a recipe ends the mode in which an item was put into the result slot to be
    // taken apart.
    m_placedItem = false;
    m_matchingRecipe = -1;
    const int32_t count = Reciper::GetRecipeCount();
    // The loop does not stop at a match, so when several recipes fit the grid, the one with the
    // highest index is kept.
    for (int32_t i = 0; i < count; ++i)
    {
        const Recipe* recipe = Reciper::GetRecipe(i);
        if (!recipe || !recipe->allowed || !(recipe->IsAvailable() || recipe->known) || !recipe->IsCraftable())
            continue;
        if (GridMatchesRecipe(i))
            m_matchingRecipe = i;
    }
}

int32_t VoduvTablePanel::GetMaxVoduvCount(int32_t product) const
{
    const VoduvResource* resource = VoduvResource::Get(product);
    // An item placed for taking apart allows no crafting, so the answer is 0 even with ingredients
    // in stock.
    if (m_placedItem || !resource || !resource->recipe || !resource->recipe->allowed)
        return 0;
    const Recipe& recipe = *resource->recipe;
    // Counts how many units of each resource one craft uses, as a resource may fill several cells.
    std::map<int32_t, int32_t> occurrences;
    for (const Recipe::Ingredient& ingredient : recipe.ingredients)
        if (ingredient.resource != -1)
            ++occurrences[ingredient.resource];
    if (occurrences.empty())
        return 0;
    int32_t sets = INT32_MAX;
    for (const auto& [r, n] : occurrences)
    {
        const int32_t inGrid = static_cast<int32_t>(std::count(m_grid.begin(), m_grid.end(), r));
        // Units in the grid have already left the stock, so they are added back. A recipe of 2
        // wood and 1 stone making 4 items, with 3 wood in stock and 2 in the grid, has wood for 5
        // / 2 = 2 sets; with 3 stone, the scarcer wood decides and the result is 8 items, not 2.
        const int32_t have = VoduvResource::GetStockCountAt(r) + inGrid;
        sets = std::min(sets, have / n);
    }
    // The product is formed in 64 bits, so a large stock cannot overflow it before the clamp
    // below.
    int64_t count = static_cast<int64_t>(recipe.produceCount) * sets;
    if (recipe.workplace == kWorkplaceLevelPortal)
        count = std::min<int64_t>(count, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX));
}

// At least 1, so a missing owner or a count of zero still makes one craft per push.
int32_t VoduvTablePanel::CountPerPush() const { return m_owner ? std::max(m_owner->GetCountPerPush(), 1) : 1; }

void VoduvTablePanel::Refuse(const char* key, const String& argument)
{
    std::u16string text = engLocal::Instance()->Localize(key);
    if (!argument.empty())
    {
        // The argument is itself a localisation key and replaces the first "%1". A text without
        // that mark is shown unchanged.
        const size_t at = text.find(u"%1");
        if (at != std::u16string::npos)
            text.replace(at, 2, engLocal::Instance()->Localize(argument.c_str()));
    }
    const vec2i pointer = m_owner ? m_owner->GetPointer() : vec2i(0, 0);
    Helper::Instance()->AddHint(String("Help"), m_owner ? m_owner->GetOwnerDialog() : nullptr,
                                vec2f(static_cast<float>(pointer.x), static_cast<float>(pointer.y)),
                                String(WideToUtf8String(text)), kHintSeconds, 0, 1, 0);
}

bool VoduvTablePanel::RefuseForWorkplace(const Recipe& recipe, int32_t product)
{
    const VoduvResource* result = VoduvResource::Get(product);
    // Tested ahead of the workplace, so a magic product already in stock is refused even where no
    // workplace is needed.
    if (result && result->HasProperty(Prop_magic) && VoduvResource::GetStockCountAt(product) >= 1)
    {
        Refuse("SpellAlreadyAvailable");
        return true;
    }
    const int32_t kind = recipe.workplace;
    if (kind == 0)
        return false;
    if (kind == kWorkplaceWarehouseUpgrade)
    {
        // The upgrade works once: FinishPortalProduct activates the portal, and from then on this
        // test refuses.
        const MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
        if (!warehouse || warehouse->IsBiomePortalActivated())
        {
            Refuse("CantDo");
            return true;
        }
        return false;
    }
    if (kind == kWorkplaceLevelPortal)
    {
        const LevelPortal* portal = LevelPortal::Find(CurrentWorld);
        if (!portal || !portal->IsDiscovered())
        {
            Refuse("PortalNotFoundYet");
            return true;
        }
        return false;
    }
    // Without a job manager the workplace counts as missing and the craft is refused.
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (jobs && !jobs->FindDevicesOfKind(kind).empty())
        return false;
    // A kind without a device name is refused without a hint.
    if (const char* device = DeviceTitle(kind))
        Refuse("NeedToBuildDevice", String(device));
    return true;
}

bool VoduvTablePanel::Voduv()
{
    Recipe* recipe = AvailableRecipe(m_matchingRecipe);
    if (!recipe)
        return false;
    const int32_t product = recipe->product;
    // A waiting result of another product is booked into the stock before its slot is reused. The
    // same product stays, and the new count is added to it.
    if (m_resultCount >= 1 && m_resultResource != product)
        ReturnResult(true);
    // Set after ReturnResult, which clears it. This flag and the product are stored before the
    // refusal test, so they remain set when the craft is refused.
    m_crafted = true;
    m_placedItem = false;
    m_resultResource = product;
    VoduvResource* result = VoduvResource::Get(product);
    if (!result || RefuseForWorkplace(*recipe, product))
        return false;

    // The lower bound of 1 keeps the division below valid. With 4 items per craft, 3 crafts per
    // push and a maximum of 8, count is min(8, 12) = 8 and crafts is 2, so each filled cell later
    // costs the stock one further unit.
    const int32_t produce = std::max(recipe->produceCount, 1);
    const int32_t count = std::min(GetMaxVoduvCount(product), CountPerPush() * produce);
    const int32_t crafts = count / produce;
    recipe->SetEnabled(true);
    if (IsOrderedWorkplace(recipe->workplace))
    {
        // The product does not enter the result slot on this path; the order carries the item
        // count, not the number of crafts.
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->AddVoduvOrders(product, count, 0);
        recipe->craftedCount += CountPerPush();
    }
    else
    {
        if (IHudHost* host = IHudHost::Get())
            host->AddMatchStatistic(kCraftedStatistic, static_cast<float>(count));
        NetworkHelper::AddClientStatistic(kCraftedStatistic, static_cast<float>(count));
        m_resultCount += count;
        // The list gets one entry per push, while OnCrafted below runs once per craft.
        m_craftedList.push_back(product);
        for (int32_t i = 0; i < crafts; ++i)
            recipe->OnCrafted(false);
    }
    // The grid holds the first set; the further sets come from the stock.
    if (crafts >= 2)
        for (int32_t p = 0; p < kGridSize; ++p)
            if (VoduvResource* held = VoduvResource::Get(m_grid[static_cast<size_t>(p)]))
                held->ChangeStock(1 - crafts, true);

    result->newMark = 0;
    m_question = false;
    StoreAchievements::SetAchievement(kFirstCraft);
    // Compares everything waiting in the result slot, so several pushes of the same product add
    // up.
    if (m_resultCount >= kMegaCrafterCount)
        StoreAchievements::SetAchievement(kMegaCrafter);
    if (const Reciper* book = Reciper::InstanceIfExists(); book && book->AllTechRecipesCrafted())
        StoreAchievements::SetAchievement(kAllCrafted);

    // An effect that is already playing is left alone, and no second timer is started for it.
    if (auto* effect = dynamic_cast<engLayoutEffect*>(Find("voduv_effect")); effect && !effect->GetPlay())
    {
        effect->SetPlay(true);
        auto* timer =
            new engCallMethodTimer<VoduvTablePanel>(HashString(kEffectTimer), this, &VoduvTablePanel::StopVoduvEffect);
        engTimerManager::Instance()->StartTimer(timer, kEffectSeconds, 1, true);
    }
    // The grid's units are used up.
    m_grid.fill(-1);
    // Comes last because for a warehouse upgrade it wipes the result counted above and closes the
    // dialog.
    FinishPortalProduct(*recipe, product);
    return true;
}

void VoduvTablePanel::FinishPortalProduct(const Recipe& recipe, int32_t product)
{
    IHudHost* host = IHudHost::Get();
    const LevelPortal* portal = LevelPortal::Find(CurrentWorld);
    // A finished part of the level portal closes the dialog but stays in the result slot as an
    // ordinary product.
    if (portal && portal->IsPart(product) && host)
        host->CloseGameDialog();
    if (recipe.workplace != kWorkplaceWarehouseUpgrade)
        return;
    // Cleared before the dialog closes, so neither ReturnResult nor the destructor can still book
    // the upgrade as an item. The player gets the "portal_biome" resource instead.
    m_resultResource = -1;
    m_resultCount = 0;
    if (host)
    {
        host->CloseGameDialog();
        host->ScrollCameraToHome();
    }
    MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
    if (!warehouse)
        return;
    warehouse->SetBiomePortalActivated(true);
    VoduvResource* biomePortal = VoduvResource::FindByName(HashString("portal_biome"));
    if (biomePortal)
        biomePortal->ChangeStock(1, true);
    if (FastPanelDialog* hud = FastPanelDialog::Current())
    {
        // Slot 0 receives the portal's resource index, or -1 when the resource is not found.
        hud->SetSlotQuietly(0, biomePortal ? biomePortal->index : -1);
        hud->UpdateCharacterPanel();
    }
    if (host)
        host->ShowTutorial("activate_biome_portal");
}

bool VoduvTablePanel::CanExtract() const
{
    if (UnlimitedClient())
        return false;
    // Judges the resource alone; whether an item really lies in the slot is tested by the callers
    // through m_resultCount.
    const VoduvResource* result = VoduvResource::Get(m_resultResource);
    if (!result)
        return false;
    // A totem comes apart only in a custom world (the header's value after the difficulty).
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    if (result->HasProperty(Prop_totem) && (!header || header->customWorld == 0))
        return false;
    if (result->HasProperty(Prop_no_back_voduv) || result->itemClass == VoduvResource::kClassItem)
        return false;
    return !(result->HasProperty(Prop_attack) || result->HasProperty(Prop_magic) || result->HasProperty(Prop_elixir));
}

bool VoduvTablePanel::Extract()
{
    if (!CanExtract() || m_resultCount <= 0)
        return false;
    Recipe* recipe = nullptr;
    const int32_t count = Reciper::GetRecipeCount();
    // The first recipe by index that makes this product is used. A produce count of 0 is passed
    // over because the count is a divisor below.
    for (int32_t i = 0; i < count && !recipe; ++i)
        if (Recipe* r = Reciper::GetRecipe(i); r && r->product == m_resultResource && r->produceCount != 0)
            recipe = r;
    if (!recipe)
        return false;
    const int32_t n = static_cast<int32_t>(recipe->ingredients.size());
    // The loss is 30 % of the ingredients, rounded to the nearest whole with halves going up, and
    // at least 1. Five ingredients for one item lose 2 and give back 3; four ingredients for two
    // items give 4 / 2 - 1 = 1. A recipe with one ingredient gives nothing and is refused.
    const int32_t loss = std::max(1, static_cast<int32_t>(std::floor(n * 30 / 100.0 + 0.5)));
    const int32_t give = n / recipe->produceCount - loss;
    if (give < 1)
        return false;
    // Works on a copy, so the recipe keeps its ingredients. Each drawn entry is erased, so no
    // cell's ingredient is given back twice.
    std::vector<Recipe::Ingredient> remaining = recipe->ingredients;
    for (int32_t k = 0; k < give && !remaining.empty(); ++k)
    {
        const size_t at = static_cast<size_t>(Random::Int(static_cast<int>(remaining.size())));
        const Recipe::Ingredient ingredient = remaining[at];
        if (VoduvResource* r = VoduvResource::Get(ingredient.resource))
            r->ChangeStock(1, true);
        // The returned ingredients appear in the pattern at their recipe cells, while the units
        // themselves are in the stock and not in the grid.
        if (ingredient.cell >= 1 && ingredient.cell <= kGridSize)
            m_pattern[static_cast<size_t>(ingredient.cell - 1)] = ingredient.resource;
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(at));
    }
    Reciper::Services().AddExperience("voduv_recipe");
    ++recipe->craftedCount;
    recipe->AddResearch(false);
    m_resultCount = 0;
    return true;
}

void VoduvTablePanel::ReturnResult(bool refresh)
{
    if (VoduvResource* result = VoduvResource::Get(m_resultResource); result && m_resultCount > 0)
    {
        result->ChangeStock(m_resultCount, true);
        const int32_t kind = result->itemClass;
        // Equipment refresh and the flight to the fast panel apply to a crafted result; an item
        // merely placed and taken back goes to the stock without them.
        if (m_crafted && m_owner &&
            (kind == VoduvResource::kClassPick || kind == VoduvResource::kClassWeapon ||
             kind == VoduvResource::kClassItem))
            m_owner->RefreshEquipment();
        const int32_t application = result->application;
        if (m_crafted && m_owner &&
            (application == VoduvResource::kAppBlock || application == VoduvResource::kAppFurniture ||
             application == VoduvResource::kAppFood))
            m_owner->FlyProductToFastPanel();
    }
    // The count is cleared but m_resultResource stays, so RefreshResult decides whether the slot
    // goes on showing it.
    m_resultCount = 0;
    if (refresh)
    {
        UpdateButtons();
        if (m_owner)
            m_owner->Refresh();
    }
    m_crafted = false;
}

void VoduvTablePanel::PlaceResult(int32_t resource)
{
    // Books the old item first, so the same resource can be placed again even if that was its last
    // unit. No refresh is asked for, as the method does its own at the end.
    ReturnResult(false);
    VoduvResource* r = VoduvResource::Get(resource);
    if (!r || VoduvResource::GetStockCountAt(resource) < 1 || !r->ChangeStock(-1, true))
        return;
    m_resultResource = resource;
    m_resultCount = 1;
    // Lets UpdateButtons offer the taking apart and makes GetMaxVoduvCount answer 0, until
    // FindMatchingRecipe or a craft clears it.
    m_placedItem = true;
    m_crafted = false;
    UpdateButtons();
    RefreshResult();
}

// ---- The elements ----

engLayoutObject* VoduvTablePanel::Find(const char* name) const
{
    // A missing layout, root or element gives null, and the callers treat that as nothing to
    // update.
    engLayoutObject* root = m_layout ? m_layout->GetRoot() : nullptr;
    return root ? root->FindByName(name) : nullptr;
}

void VoduvTablePanel::SetText(const char* name, const std::u16string& text) const { SetShownText(Find(name), text); }

void VoduvTablePanel::SetVisible(const char* name, bool visible) const
{
    if (engLayoutObject* element = Find(name))
        element->SetVisible(visible);
}

void VoduvTablePanel::UpdateButtons()
{
    // Later tests override earlier ones: a placed item beats the chosen recipe, a grid matching
    // its recipe beats the placed item, and a client with unlimited resources ends up idle
    // whatever came before.
    int32_t state = kStateIdle;
    // This case is for a recipe chosen but not laid out: the grid is empty, yet the pattern's
    // resources are in stock.
    if (const Recipe* chosen = Reciper::GetRecipe(m_chosenRecipe);
        chosen && !chosen->ingredients.empty() && IsValidResource(chosen->product) && IsGridEmpty())
    {
        const bool stocked = std::all_of(m_pattern.begin(), m_pattern.end(), [](int32_t r) {
            return r < 0 || (IsValidResource(r) && VoduvResource::GetStockCountAt(r) >= 1);
        });
        if (stocked)
            state = kStateCraft;
    }
    if (m_placedItem && m_resultCount > 0 && CanExtract())
        state = kStateExtract;
    if (AvailableRecipe(m_matchingRecipe) && GridMatchesRecipe(m_matchingRecipe))
        state = kStateCraft;
    if (UnlimitedClient())
        state = kStateIdle;
    m_buttonState = state;

    if (state == kStateCraft)
        if (const Recipe* matching = Reciper::GetRecipe(m_matchingRecipe))
            if (VoduvResource::GetNameAt(matching->product).Hash() == HashName("club"))
                if (IHudHost* host = IHudHost::Get())
                    host->ShowTutorial("now_voduv");

    if (engLayoutObject* apply = Find("apply_voduv"))
    {
        // Idle shows the button greyed out; the extract state hides it in favour of "extract".
        apply->SetVisible(state == kStateIdle || state == kStateCraft);
        apply->SetEnabled(state == kStateCraft);
    }
    SetVisible("extract", state == kStateExtract);
    SetVisible("fill_recipe", false);
    SetVisible("qsign", m_question);
    RebuildSlotIcons();
}

void VoduvTablePanel::RebuildSlotIcons()
{
    // Units still waiting for each pattern resource: the positions that ask for it and are empty.
    std::map<int32_t, int32_t> waiting;
    // Needed in full before the loop below, since each cell compares the stock with the demand of
    // all waiting cells.
    for (int32_t p = 0; p < kGridSize; ++p)
        if (m_pattern[static_cast<size_t>(p)] >= 0 && m_grid[static_cast<size_t>(p)] < 0)
            ++waiting[m_pattern[static_cast<size_t>(p)]];

    engLayoutObject* group = Find("voduv_group");
    for (int32_t p = 0; p < kGridSize; ++p)
    {
        SlotIcon& icon = m_slotIcons[static_cast<size_t>(p)];
        const int32_t held = m_grid[static_cast<size_t>(p)];
        const int32_t wanted = m_pattern[static_cast<size_t>(p)];
        const VoduvResource* shown = VoduvResource::Get(held >= 0 ? held : wanted);
        // The sprite and colour are stored even without a button element; position, tooltip and
        // frame need the button, which is the group's child at the same index.
        icon.sprite = shown ? Ref<Sprite>(shown->icon.Get()) : Ref<Sprite>();
        icon.colour = held >= 0 ? Color4i(255, 255, 255, 255) : kGhostColour;
        engLayoutObject* button = group && p < group->GetChildCount() ? group->GetChild(p) : nullptr;
        if (!button)
            continue;
        icon.position = button->GetWorldPosition();
        const VoduvResource* heldResource = VoduvResource::Get(held);
        // The held resource's title; an empty position shows no tooltip.
        if (m_hint)
            m_hint->SetText(button, heldResource ? Utf8ToWideString(heldResource->title.c_str()) : std::u16string());
        for (int c = 0; c < button->GetChildCount(); ++c)
        {
            engLayoutObject* child = button->GetChild(c);
            const std::string& var = child->GetVar();
            if (var == "question")
                child->SetVisible(m_question && wanted >= 0 && held < 0);
            else if (var == "table_icon")
                child->SetVisible(false);
            else if (var == "inv_count")
                SetShownText(child, held >= 0 ? Number(VoduvResource::GetStockCountAt(held)) : std::u16string());
        }
        if (auto* frame = dynamic_cast<engLayoutImageHolder*>(button))
        {
            std::string image;
            // A cell holding what the pattern wants gets the right frame. If three empty cells
            // want wood and the stock is 2, all three get the wrong frame; with 3 in stock none
            // does. A cell holding something else gets no image.
            if (wanted >= 0 && held == wanted)
                image = kSlotRight;
            else if (wanted >= 0 && held < 0 && VoduvResource::GetStockCountAt(wanted) < waiting[wanted])
                image = kSlotWrong;
            frame->SetImage(image, 0);
        }
    }
}

void VoduvTablePanel::UpdateCounts(int32_t product)
{
    const int32_t most = GetMaxVoduvCount(product);
    SetText("voduv_can_count", most > 0 ? Number(most) : std::u16string());
    const VoduvResource* resource = VoduvResource::Get(product);
    const Recipe* recipe = resource ? resource->recipe : nullptr;
    int32_t perPush = 0;
    // The same limit as in Voduv: a maximum of 8 with 3 crafts of 4 items shows 8, not 12.
    if (recipe && recipe->allowed)
        perPush = std::min(most, CountPerPush() * std::max(recipe->produceCount, 1));
    if (perPush > 0)
        SetText("count_per_push", Number(perPush));
    SetVisible("count_per_push", perPush > 0);
}

void VoduvTablePanel::RefreshResult()
{
    const Recipe* matching = AvailableRecipe(m_matchingRecipe);
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (matching && (matching->IsAvailable() || matching->known))
    {
        // Items still waiting keep their own icon; a new match is previewed only once the slot is
        // empty.
        if (IsValidResource(matching->product) && matching->product != m_resultResource && m_resultCount == 0)
            m_resultResource = matching->product;
    }
    else if (m_resultCount == 0 && !(jobs && jobs->CountVariantVoduvOrders(m_resultResource) > 0))
        m_resultResource = -1;

    const int32_t builds = jobs && m_resultResource >= 0 ? jobs->CountVoduvOrders(m_resultResource) : 0;
    const int32_t dismounts = jobs && m_resultResource >= 0 ? jobs->CountVariantVoduvOrders(m_resultResource) : 0;
    if (engLayoutObject* result = GetResultElement())
        for (int c = 0; c < result->GetChildCount(); ++c)
        {
            engLayoutObject* child = result->GetChild(c);
            const std::string& var = child->GetVar();
            // Build orders take precedence, so "dismount" shows a number only while there are
            // none.
            const int32_t shown = var == "build" ? builds : var == "dismount" && builds == 0 ? dismounts : 0;
            if (var != "build" && var != "dismount")
                continue;
            child->SetVisible(shown > 0);
            // By the variable: the layout makes the second "num" name unique.
            for (int k = 0; k < child->GetChildCount(); ++k)
                if (engLayoutObject* text = child->GetChild(k); text->GetVar() == "num")
                    SetShownText(text, shown > 0 ? Number(shown) : std::u16string());
        }
    if (engLayoutObject* icon = Find("voduv_result_icon"))
        if (auto* image = dynamic_cast<engLayoutImageHolder*>(icon))
        {
            const VoduvResource* result = VoduvResource::Get(m_resultResource);
            image->SetImage(result ? std::string(result->imagePath.c_str()) : std::string(), 0);
            // Half transparent while nothing waits, which sets a mere preview apart from a result
            // that can be taken.
            icon->SetAlpha(m_resultCount > 0 ? 1.0f : 127.0f / 255.0f);
        }
    SetText("voduv_result_count", m_resultCount > 0 ? Number(m_resultCount) : std::u16string());
    UpdateCounts(m_resultResource);
}

bool VoduvTablePanel::DrawSlotIcon(const engLayoutObject& button)
{
    const engLayoutObject* group = button.GetParent();
    if (!group)
        return false;
    // The child index within the group is the grid position, so the buttons must keep their order
    // in the layout.
    const int position = group->IndexOfChild(&button);
    if (position < 0 || position >= kGridSize)
        return false;
    SlotIcon& icon = m_slotIcons[static_cast<size_t>(position)];
    if (!icon.sprite)
        return false;
    const vec2i size = icon.sprite->GetSize();
    // Sprites up to 65 on their longer side are drawn unscaled; from 66 on they are shrunk to fit
    // 65.
    if (std::max(size.x, size.y) < 66)
        icon.sprite->SetZoomedScale(1.0f, false);
    else
        icon.sprite->ScaleToFit(kIconSide, false);
    // Cells with the same resource share one sprite object, so scale, position and colour are set
    // again before each draw. The position is read from the button itself and so follows a moving
    // layout.
    icon.sprite->SetPosition(button.GetWorldPosition());
    icon.sprite->SetColor(icon.colour);
    icon.sprite->Draw(false);
    return true;
}

engLayoutObject* VoduvTablePanel::FindGridButtonAt(const vec2i& point) const
{
    engLayoutObject* group = Find("voduv_group");
    if (!group)
        return nullptr;
    for (int c = 0; c < group->GetChildCount(); ++c)
        if (engLayoutObject* button = group->GetChild(c); button && button->HitTest(point))
            return button;
    return nullptr;
}

bool VoduvTablePanel::IsOverGrid(const vec2i& point) const
{
    engLayoutObject* group = Find("voduv_group");
    return group && group->HitTest(point);
}

bool VoduvTablePanel::IsOverResult(const vec2i& point) const
{
    engLayoutObject* result = GetResultElement();
    return result && result->HitTest(point);
}

engLayoutObject* VoduvTablePanel::GetResultElement() const { return Find("voduv_result"); }

void VoduvTablePanel::StopVoduvEffect()
{
    // The effect is looked up again when the timer fires, so no element pointer has to stay valid
    // during the wait.
    if (auto* effect = dynamic_cast<engLayoutEffect*>(Find("voduv_effect")))
        effect->SetPlay(false);
}
