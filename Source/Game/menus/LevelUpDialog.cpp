// The level-up window: its awards and the recipes it offers.
#include "Source/Game/menus/LevelUpDialog.h"

#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/MagicDescDialog.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <string>

namespace
{
// Resources never handed out at random.
constexpr PropertyEnum kNeverAwarded[] = {Prop_save_profile, Prop_no_shop,     Prop_base_cloth,
                                          Prop_base_helmet,  Prop_base_weapon, Prop_no_inv,
                                          Prop_staging,      Prop_exclusive,   Prop_vip};
// A resource that builds one of these workplaces is never handed out at random.
constexpr PropertyEnum kWorkplaces[] = {Prop_workshop, Prop_workbench, Prop_smithy, Prop_lab,
                                        Prop_kitchen,  Prop_millstone, Prop_totem};

// Takes a property set rather than a resource, because the workplace mark can sit on a block or on
// the item the block holds, and IsCandidate asks about both.
bool IsWorkplace(const Properties& properties)
{
    return properties.HasAnyOf(std::begin(kWorkplaces), std::end(kWorkplaces));
}

// Filter for the random draw outside the sandbox. Each test can only reject, so a resource has to
// pass them all, and the cheap field tests come before the recipe lookup.
bool IsCandidate(const VoduvResource& d)
{
    if (d.application == VoduvResource::kAppNone || d.application == VoduvResource::kAppMoney || d.enabled == 0)
        return false;
    if (d.properties.HasAnyOf(std::begin(kNeverAwarded), std::end(kNeverAwarded)))
        return false;
    if (d.block && d.block->item && (IsWorkplace(d.block->properties) || IsWorkplace(d.block->item->properties)))
        return false;
    // A resource without a recipe skips this block and can still be drawn. One with a recipe
    // passes only if the recipe is allowed, available and opened in the tree, and its product
    // exists and is enabled.
    if (const Recipe* recipe = Reciper::GetRecipe(d.recipeIndex))
    {
        const VoduvResource* product = VoduvResource::Get(recipe->product);
        if (!recipe->allowed || !recipe->IsAvailable() || !product || product->enabled == 0 || !recipe->treeOpened)
            return false;
    }
    // A library book qualifies only when the stock already holds at least one; everything else
    // passes here.
    return !d.HasProperty(Prop_library_book) || d.GetStockCount() >= 1;
}
} // namespace

LevelUpDialog::LevelUpDialog(int32_t level) : Dialog(String("mess_levelup"), true, false), m_level(level)
{
    hint = std::make_shared<engLayoutHint>(GetLayout(), std::string(), 0.0f, 1, 1, 2);
}

LevelUpDialog::~LevelUpDialog()
{
    // The hint was built on the layout that the base class hands out, so it is dropped here, while
    // the base still exists.
    hint.reset();
    recipePopup = nullptr;
}

void LevelUpDialog::SetRecipeSlot(int32_t k, int32_t recipe)
{
    // The range is checked on the signed value before the cast, so a negative k is ignored instead
    // of becoming a huge index.
    if (k >= 0 && k < kRecipeSlots)
        recipeSlots[static_cast<size_t>(k)] = recipe;
}

// Grants on every call and keeps no record of earlier grants, so calling it twice for a level puts
// the equipment into the stock twice. Without a current world nothing is given and the list is
// empty.
std::vector<LevelUpDialog::Reward> LevelUpDialog::GiveLevelRewards(int32_t level)
{
    std::vector<Reward> given;
    World* world = CurrentWorld;
    if (!world)
        return given;
    for (const InitialEquipmentEntry* entry : InitialEquipmentManager::Instance()->GetForLevel(level))
    {
        // Entries name their resource by text; the hash of that name finds the index that the
        // stock, the quick slot and the returned reward all use.
        const int32_t index = world->FindResourceIndex(HashString(String(entry->name.c_str())));
        const VoduvResource* resource = world->GetResource(index);
        if (!resource || resource->enabled == 0)
            continue;
        if (entry->enableRecipe)
            Reciper::EnableRecipe(resource->recipeIndex);
        world->ChangeResourceStock(index, entry->count, true);
        // A test on the unsigned value: -1 is no slot.
        if (static_cast<uint32_t>(entry->slot) < static_cast<uint32_t>(FastPanelDialog::kSlotCount))
            if (FastPanelDialog* hud = FastPanelDialog::Current())
                hud->SetSlot(entry->slot, index);
        given.push_back(Reward{entry->name, index, 1});
    }
    return given;
}

std::vector<int32_t> LevelUpDialog::RandomCandidates()
{
    std::vector<int32_t> candidates;
    const bool sandbox = Reciper::IsSandboxMode();
    // The list has no count to ask for: the walk ends at the first index that yields no resource.
    for (int32_t i = 0; const VoduvResource* d = VoduvResource::Get(i); ++i)
    {
        // The conditional splits the whole test: the sandbox takes any enabled mining resource and
        // skips IsCandidate, so recipes and excluded properties play no part there.
        if (sandbox ? d->application == VoduvResource::kAppMining && d->enabled != 0 : IsCandidate(*d))
            candidates.push_back(i);
    }
    return candidates;
}

// Granting is part of showing, so each call hands out the level's awards again. The slide settings
// and the filled places have to be ready before the base's Show at the end.
void LevelUpDialog::Show()
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("level_up"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    SetOpenMode(kOpenSlide);
    const FastPanelDialog* hud = FastPanelDialog::Current();
    // Without a HUD the window grows from the screen origin.
    const vec2i bar = hud ? hud->GetExperienceBarScreenPosition() : vec2i(0, 0);
    SetSlideStart(vec2f(static_cast<float>(bar.x), static_cast<float>(bar.y)));
    SetSlideTime(0.5f);
    if (auto* level = dynamic_cast<engLayoutText*>(FindElement("level")))
        level->SetArgument(1, Utf8ToWideString(std::to_string(m_level)));

    m_rewards.clear();
    m_awards.clear();
    // The grants sit inside this test: a layout without the element "awards" gives the player
    // nothing, neither equipment nor random resources.
    if (engLayoutObject* awards = FindElement("awards"))
    {
        // The candidates are gathered before the equipment is given, so recipes opened and stock
        // added by this level do not widen the draw. A resource given as equipment stays among the
        // candidates and may be drawn as well.
        std::vector<int32_t> candidates = RandomCandidates();
        m_rewards = GiveLevelRewards(m_level);
        for (const Reward& reward : m_rewards)
            m_awards.push_back(LevelUpAward{reward.resource, 1});
        const bool sandbox = Reciper::IsSandboxMode();
        World* world = CurrentWorld;
        // The index starts after the equipment, which therefore uses up the random places: with
        // one equipment award only i = 1 draws, and with two or more nothing is drawn.
        for (auto i = static_cast<int32_t>(m_awards.size()); i < awards->GetChildCount(); ++i)
        {
            if (i >= kRandomPlaces || candidates.empty())
                continue;
            const auto drawn = static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())));
            const int32_t resource = candidates[drawn];
            // The drawn entry is removed so that the second draw cannot pick the same resource.
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(drawn));
            // Outside the sandbox the amount grows with the level, in integer division: level 9
            // draws between the bounds 3 and 4. At level 1 both bounds are 0, and the max lifts
            // the result to 1.
            const int32_t amount = sandbox ? Random::Range(1, 5) : std::max(1, Random::Range(m_level / 3, m_level / 2));
            if (world)
                world->ChangeResourceStock(resource, amount, true);
            m_awards.push_back(LevelUpAward{resource, amount});
        }
        ShowAwards(awards);
    }
    // Requests queued in the layout up to now are dropped, so the window does not start by
    // handling them.
    GetLayout()->ClearRequests();
    Dialog::Show();
}

void LevelUpDialog::ShowAwards(engLayoutObject* awards)
{
    for (int32_t j = 0; j < awards->GetChildCount(); ++j)
    {
        engLayoutObject* place = awards->GetChild(j);
        if (j == 0)
        {
            // The header; a creative network game has no level awards to announce.
            place->SetVisible(!GameSession::IsUnlimitedResources());
            continue;
        }
        // Child 0 is the header, so award a stands in child a + 1. Places beyond the last award
        // find no resource and are hidden.
        const size_t a = static_cast<size_t>(j - 1);
        const VoduvResource* d = a < m_awards.size() ? VoduvResource::Get(m_awards[a].resource) : nullptr;
        if (!d)
        {
            place->SetVisible(false);
            continue;
        }
        std::string amount = std::to_string(m_awards[a].amount);
        place->SetVisible(true);
        if (auto* icon = dynamic_cast<engLayoutImageHolder*>(place->FindByVar("ico")))
        {
            icon->SetImage(std::string(d->imagePath.c_str()), 0);
            // Large pictures are shrunk, small ones never enlarged: a 100 by 80 icon has side 100
            // and scale 0.5. Without a loaded icon the side is 0 and the scale stays 1.
            const float side =
                d->icon ? static_cast<float>(std::max(d->icon->GetSize().x, d->icon->GetSize().y)) : 0.0f;
            icon->SetScale(side > kAwardIconSide ? kAwardIconSide / side : 1.0f);
        }
        hint->SetText(place, Utf8ToWideString(std::string(d->title.c_str())));
        const bool spell = d->HasProperty(Prop_magic);
        int32_t mana = 0;
        // A spell shows its mana cost in place of a count, so the amount text is emptied.
        if (spell)
        {
            amount.clear();
            mana = MagicDescDialog::ManaCost(*d);
        }
        if (auto* text = dynamic_cast<engLayoutText*>(place->FindByVar("t")))
        {
            std::string shown = "+%1";
            text->SetArgument(1, Utf8ToWideString(ReplaceArg(shown, amount)));
        }
        if (engLayoutObject* group = place->FindByVar("m"))
        {
            // The mana group is switched both ways, since a place may have held a spell in an
            // earlier showing.
            group->SetVisible(spell);
            if (spell)
                if (auto* cost = dynamic_cast<engLayoutText*>(group->FindByVar("c")))
                    cost->SetArgument(1, Utf8ToWideString(std::to_string(mana)));
        }
    }
}

uint32_t LevelUpDialog::OnRequest(const engRequest& request)
{
    std::string event;
    // The order matters: the sender is tested before its name is read, and ToString has to fill
    // the event text before it is compared.
    if (request.id != engLayoutObject::kRequestEvent || !request.sender || !request.value.ToString(event) ||
        !engLayoutObject::SameText(event, "unclick") || !engLayoutObject::SameText(request.sender->GetVar(), "r"))
        return 0;
    const engLayoutObject* parent = request.sender->GetParent();
    // The slot number is the clicked element's position among its parent's children, so the order
    // of the "r" elements in the layout must match the order of recipeSlots.
    const int32_t k = parent ? parent->IndexOfChild(request.sender) : -1;
    if (k < 0 || k >= kRecipeSlots)
        return 0;
    // An empty slot holds -1, which finds no recipe, and the click does nothing.
    const Recipe* recipe = Reciper::GetRecipe(recipeSlots[static_cast<size_t>(k)]);
    if (!recipe)
        return 0;
    Ref<RecipeDialog> popup(new RecipeDialog(String("mess_recipe_new")));
    popup->SetResourceIndex(recipe->product);
    popup->SetOpenMode(kOpenSlide);
    // The element's position is relative to its parent; the parent's world matrix turns it into
    // the point from which the popup slides out.
    vec2f at = request.sender->GetPosition();
    if (parent)
        at = parent->GetWorldMatrix().TransformPoint(at);
    popup->SetSlideStart(at);
    popup->SetSlideTime(0.5f);
    recipePopup = popup;
    popup->Show();
    return 0;
}

uint32_t LevelUpDialog::Update(float dt)
{
    if (hint)
        hint->Update(dt);
    if (recipePopup)
    {
        // The popup reports its end by returning the hash of "ok". Until then, and in that frame
        // too, this window's own update is skipped, so it cannot close underneath the popup.
        if (recipePopup->Update(dt) == HashString("ok").Hash())
        {
            // Hidden without Hide, which would hand the game the screen state the popup never took.
            recipePopup->SetShown(false);
            recipePopup = nullptr;
        }
        return 0;
    }
    return Dialog::Update(dt);
}

bool LevelUpDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (hint)
        hint->HandleInput(kind, x, y);
    // An open popup takes all pointer input, so the window below cannot be clicked; only the hint
    // still follows the pointer.
    if (recipePopup)
        return recipePopup->OnPointer(kind, x, y);
    return Dialog::OnPointer(kind, x, y);
}
