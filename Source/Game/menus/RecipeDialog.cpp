// The recipe information window: filling it, its stat lines, the opening and closing fades and the
// ingredient icons drawn into its grid.
#include "Source/Game/menus/RecipeDialog.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engLocal.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The table of stat multipliers (kinds 0 to 6) and whether it has been built.
std::array<float, RecipeDialog::kMultiplierCount> g_multipliers{};
bool g_multipliersBuilt = false;

// Halves go up: 2.5 gives 3 and -2.5 gives -2, where std::lround would give -3.
int32_t Rounded(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

// The localisation key of each workshop a recipe may need.
constexpr std::pair<PropertyEnum, const char*> kWorkshops[] = {
    {Prop_kitchen, "Kitchen"},     {Prop_lab, "Lab"},
    {Prop_workshop, "Workshop"},   {Prop_smithy, "Smithy"},
    {Prop_workbench, "Workbench"}, {Prop_millstone, "Millstone"},
    {Prop_library, "Library"}};

// A recipe the player knows: enabled, with its product allowed in this world.
bool IsKnown(const Recipe& recipe)
{
    // A recipe whose product has no resource counts as unknown, even when the recipe itself is
    // available.
    const VoduvResource* product = VoduvResource::Get(recipe.product);
    return recipe.IsAvailable() && product && product->enabled != 0;
}

// Fitting the longer side into a square makes the shorter one fit as well.
int32_t LargerSide(const vec2i& size) { return std::max(size.x, size.y); }
} // namespace

RecipeDialog::RecipeDialog(String layoutName) : Dialog(layoutName, false, false)
{
    hint = std::make_shared<engLayoutHint>(GetLayout(), std::string(), 0.0f, 1, 1, 2);
    GetLayout()->SetListener(new ItemDrawListener(this, GetLayout()));
}

RecipeDialog::~RecipeDialog()
{
    hint.reset();
    ingredientIcons.clear();
    // The listener points back here: the layout lets it go before this dialog is gone.
    if (engLayout* layout = GetLayout())
        layout->SetListener(nullptr);
}

// A layout without children counts as not loaded, and Show() then does nothing.
bool RecipeDialog::IsLayoutLoaded() const { return GetLayout() && GetLayout()->GetChildCount() > 0; }

void RecipeDialog::SetElementText(std::string_view name, std::string_view utf8)
{
    // A missing element gives null and so does one that is not a text; both are passed over.
    if (auto* text = dynamic_cast<engLayoutText*>(FindElement(name)))
        text->SetArgument(1, Utf8ToWideString(std::string(utf8)));
}

void RecipeDialog::SetElementVisible(std::string_view name, bool on)
{
    if (engLayoutObject* element = FindElement(name))
        element->SetVisible(on);
}

// ---- Stat multipliers and lines ----

void RecipeDialog::InitStatMultipliers()
{
    if (g_multipliersBuilt)
        return;
    bool any = false;
    // The resources are walked by index until the first null. An entry of the table stays 0 until
    // some resource calls for it.
    for (int32_t i = 0; const VoduvResource* resource = VoduvResource::Get(i); ++i)
    {
        any = true;
        if (resource->application == VoduvResource::kAppEquip)
        {
            // Armour and damage are set by any piece of equipment, the two tool factors only by
            // equipment with the matching property.
            g_multipliers[kStatArmor] = 20.0f;
            g_multipliers[kStatDamage] = 10.0f;
            if (resource->HasProperty(Prop_apply_tool1))
                g_multipliers[kStatMining] = 10.0f;
            if (resource->HasProperty(Prop_apply_tool2))
                g_multipliers[kStatLumbering] = 10.0f;
        }
        else if (resource->HasProperty(Prop_comfort))
            g_multipliers[kStatComfort] = 10.0f;
    }
    // Without a resource list there is nothing to build from yet: the next call tries again.
    g_multipliersBuilt = any;
}

float RecipeDialog::GetStatMultiplier(int32_t kind)
{
    // 0 answers both an unknown kind and a kind that has not been built.
    return kind >= 0 && kind < kMultiplierCount ? g_multipliers[static_cast<size_t>(kind)] : 0.0f;
}

bool RecipeDialog::AreStatMultipliersBuilt() { return g_multipliersBuilt; }

void RecipeDialog::ResetStatMultipliersForTest()
{
    // The values are cleared along with the flag, because InitStatMultipliers() only sets entries
    // and would leave old ones standing.
    g_multipliers.fill(0.0f);
    g_multipliersBuilt = false;
}

// Appends to the list without clearing it, and an unknown index adds nothing.
// InitStatMultipliers() must have run, or the products with the table come out as 0. The order of
// the tests matters: FillStats() hands out its places from the front.
void RecipeDialog::BuildStatList(int32_t index, std::vector<StatLine>& list)
{
    const VoduvResource* resource = VoduvResource::Get(index);
    if (!resource)
        return;
    const Properties& p = resource->properties;
    const auto has = [resource](PropertyEnum flag) { return resource->HasProperty(flag); };
    const auto add = [&list](int32_t kind, std::string text) { list.push_back(StatLine{kind, std::move(text)}); };
    const bool equip = resource->application == VoduvResource::kAppEquip;
    // A property value of 0.25 with the multiplier 20 shows as "5".
    if (equip && has(Prop_armor))
        add(kStatArmor, std::to_string(Rounded(p.GetFloat(Prop_armor, 1.0f, 0.0f) * g_multipliers[kStatArmor])));
    if (equip && has(Prop_slowdown))
        add(kStatSlowdown, "-" + std::to_string(Rounded(p.GetFloat(Prop_slowdown, 100.0f, 0.0f))) + "%");
    if (equip && has(Prop_attack))
    {
        const float attack = p.GetFloat(Prop_attack, 1.0f, 0.0f) * g_multipliers[kStatDamage];
        // Ammunition is rounded and gets a plus sign, other weapons are cut to whole numbers: 2.6
        // shows as "+3" on an arrow and "2" on a weapon. A result of 0 or less gives no line, nor
        // does Prop_magic_elexir outside ammunition.
        if (has(Prop_arrow) || has(Prop_bullet))
        {
            if (const int32_t n = Rounded(attack); n > 0)
                add(kStatDamage, "+" + std::to_string(n));
        }
        else if (!has(Prop_magic_elexir))
        {
            if (const auto n = static_cast<int32_t>(attack); n > 0)
                add(kStatDamage, std::to_string(n));
        }
    }
    // The product is cut, not rounded: a speed of 1.25 times 10 gives 12.5 and shows as "12". This
    // line appears even at 0, while the lumbering line below is dropped then.
    if (equip && has(Prop_apply_tool1))
        add(kStatMining,
            std::to_string(static_cast<int32_t>(p.GetFloat(Prop_speed, 1.0f, 0.0f) * g_multipliers[kStatMining])));
    if (equip && has(Prop_apply_tool2))
        if (const auto n = static_cast<int32_t>(p.GetFloat(Prop_speed, 1.0f, 0.0f) * g_multipliers[kStatLumbering]);
            n > 0)
            add(kStatLumbering, std::to_string(n));
    if (has(Prop_comfort))
        add(kStatComfort,
            std::to_string(static_cast<int32_t>(p.GetFloat(Prop_comfort, 1.0f, 0.0f) * g_multipliers[kStatComfort])));
    if (has(Prop_satiety))
        add(kStatFeeding, std::to_string(static_cast<int32_t>(p.GetFloat(Prop_satiety, 1.0f, 0.0f))));
    // A wall or door without a block has no durability to show.
    if ((has(Prop_wall) || has(Prop_door)) && resource->block)
        add(kStatDurability, std::to_string(static_cast<int32_t>(resource->block->extract)));
    // The factor here is fixed and does not come from the table: 2.5 shows as "25%".
    if (has(Prop_healt))
        add(kStatHealing, std::to_string(Rounded(p.GetFloat(Prop_healt, 1.0f, 0.0f) * 10.0f)) + "%");
    // Staffs get no accuracy line but still get the distance line below.
    if (has(Prop_attack) && has(Prop_missile) && !has(Prop_magic_staff))
        add(kStatAccuracy, std::to_string(Rounded(p.GetFloat(Prop_accuracy, 1.0f, 0.5f) * 100.0f)) + "%");
    if (has(Prop_attack) && has(Prop_missile))
        add(kStatDistance, std::to_string(Rounded(p.GetFloat(Prop_distance, 3.0f, 3.0f))));
}

std::vector<std::pair<int32_t, std::u16string>> RecipeDialog::EquipHintLines(int32_t resource)
{
    // Callers may ask for these lines before any recipe window was shown, so the table is built
    // here too.
    InitStatMultipliers();
    std::vector<StatLine> lines;
    BuildStatList(resource, lines);
    std::vector<std::pair<int32_t, std::u16string>> out;
    out.reserve(lines.size());
    for (const StatLine& line : lines)
        out.emplace_back(line.kind, Utf8ToWideString(line.text));
    return out;
}

// ---- Showing ----

void RecipeDialog::Show()
{
    if (!IsLayoutLoaded())
        return;
    // The table must be ready before FillStats() runs further down.
    InitStatMultipliers();
    // Icons of an earlier showing must go first: FillIngredients() appends, and the drawing finds
    // an icon by its position in the list.
    ingredientIcons.clear();
    // An "ok" left from the last closing would make Update() answer with it again and end the
    // window once its animations stop.
    pendingResult = 0;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("info_appear"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    Dialog::Show();
    Update(0.0f);

    VoduvResource* resource = VoduvResource::Get(resourceIndex);
    const int32_t recipeIndex = resource ? resource->recipeIndex : -1;
    Recipe* recipe = Reciper::GetRecipe(recipeIndex);
    if (resource)
    {
        // Learning comes before known is worked out below, so that a recipe learned by this
        // showing can appear with its ingredients instead of question marks.
        if (recipe && learnOnShow && !IsKnown(*recipe))
            Reciper::EnableRecipe(recipeIndex);
        if (recipe && !recipe->quest.empty())
            if (QuestsManager* quests = QuestsManager::InstanceIfExists())
                quests->ActivateByName(std::string(recipe->quest.c_str()));
        SetElementText("name", resource->title.c_str());
        // The placeholders are filled in the definition's own text: a later showing finds them
        // filled already.
        std::string description(resource->description.c_str());
        ReplaceArg(description, std::string(resource->descParam1.c_str()));
        ReplaceArg(description, std::string(resource->descParam2.c_str()));
        resource->description = String(description.c_str());
        SetElementText("desc", description);
        std::string count;
        // A recipe that makes 5 shows "x5"; one that makes a single item clears the text, as does
        // a resource without a recipe.
        if (recipe && recipe->produceCount > 1)
        {
            count = "x%1";
            ReplaceArgInt(count, recipe->produceCount);
        }
        SetElementText("count", count);

        const int32_t need = recipe ? recipe->workplace : 0;
        SetElementVisible("req_group", need != 0);
        if (need != 0)
        {
            std::string key;
            // A workplace that is not in the table leaves the key empty, and the group is then
            // shown with an empty text.
            for (const auto& [flag, name] : kWorkshops)
                if (flag == need)
                    key = name;
            SetElementText("req_text", key.empty() ? std::string() : WideToUtf8String(Localize(key)));
        }
        FillStats();
        FillPicture(*resource);
        const bool known = recipe && IsKnown(*recipe);
        SetElementVisible("qsign", recipe && !known);
        // Without a recipe the last argument is true, so the grid gets empty entries. An unknown
        // recipe passes false, and only the question marks are set.
        FillIngredients(recipeIndex, recipe != nullptr, !recipe || known);
    }
    PlayOpening();
}

void RecipeDialog::FillStats()
{
    std::vector<StatLine> lines;
    BuildStatList(resourceIndex, lines);
    for (int32_t n = 1; n <= 2; ++n)
    {
        engLayoutObject* group = FindElement("gr_info" + std::to_string(n));
        if (!group)
            continue;
        // Lines placed in the first group have been erased by now, so the second group is hidden
        // when none remain.
        group->SetVisible(!lines.empty());
        for (int32_t c = 0; c < group->GetChildCount(); ++c)
            group->GetChild(c)->SetVisible(false);
        // Each group takes two lines at most. With armour, damage and mining, and a place for each
        // in both groups, the first group shows armour and damage and the second shows mining.
        int32_t places = 2;
        for (auto it = lines.begin(); it != lines.end() && places > 0;)
        {
            engLayoutObject* place = group->FindByVar(kStatElements[static_cast<size_t>(it->kind)]);
            if (!place)
            {
                // A line without a place in this group stays in the list for the next one.
                ++it;
                continue;
            }
            if (auto* value = dynamic_cast<engLayoutText*>(place->FindByVar("val")))
                value->SetArgument(1, Utf8ToWideString(it->text));
            place->SetVisible(true);
            // erase() returns the iterator to the following line; the old one is no longer valid
            // after it.
            it = lines.erase(it);
            --places;
        }
    }
}

void RecipeDialog::FillPicture(const VoduvResource& resource)
{
    auto* icon = dynamic_cast<engLayoutImageHolder*>(FindElement("res_ico"));
    if (!icon)
        return;
    // Without an icon the size is 0, which leads to scale 1 below and keeps the division away from
    // zero.
    float size = resource.icon ? static_cast<float>(LargerSide(resource.icon->GetSize())) : 0.0f;
    std::string path(resource.imagePath.c_str());
    std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // The extension goes so that the suffix can follow the bare name: "gfx\a.png" becomes "gfx/a",
    // and the large picture is looked for as "gfx/a_large".
    if (const size_t dot = path.rfind('.'); dot != std::string::npos)
        path.erase(dot);
    float target = 64.0f;
    engImage trial;
    trial.Load(path + "_large");
    // Loading a trial image is how the code learns whether a large picture exists; its size then
    // replaces the icon's.
    const bool large = trial.Precache();
    if (large)
    {
        path += "_large";
        size = static_cast<float>(LargerSide(trial.GetSize()));
        target = 256.0f;
    }
    SetElementVisible("ico_bg", !large);
    icon->SetImage(path, 0);
    // Pictures are only ever shrunk: a side of 512 against 256 gives 0.5, while a side of 48
    // against 64 keeps scale 1.
    icon->SetScale(target < size ? target / size : 1.0f);
}

void RecipeDialog::FillIngredients(int32_t recipeIndex, bool found, bool available)
{
    engLayoutObject* grid = FindElement("recipe");
    if (!grid || grid->GetChildCount() == 0)
        return;
    const Recipe* recipe = found ? Reciper::GetRecipe(recipeIndex) : nullptr;
    engLayoutObject* marks = FindElement("qsign");
    for (int32_t k = 0; k < grid->GetChildCount(); ++k)
    {
        int32_t ingredient = -1;
        if (recipe)
            for (const Recipe::Ingredient& entry : recipe->ingredients)
                if (entry.cell == k + 1)
                {
                    ingredient = entry.resource;
                    break;
                }
        if (!available)
        {
            // For an unknown recipe the marks show which cells are used without telling what goes
            // in. No icon is stored, so the drawing finds nothing for any cell.
            if (marks && marks->GetChildCount() > k && k <= 8)
                marks->GetChild(k)->SetVisible(ingredient != -1);
            continue;
        }
        IngredientIcon entry;
        if (const VoduvResource* d = VoduvResource::Get(ingredient))
        {
            hint->SetText(grid->GetChild(k), Utf8ToWideString(std::string(d->title.c_str())));
            if (d->icon)
                entry.icon = Ref<Sprite>(Sprite::Create(d->icon.Get()));
            if (d->HasProperty(Prop_shine))
                if (engParticleManager* particles = engParticleManager::Instance())
                    if (engParticleEmitterRef* glow = particles->GetEmitter("res_glow_invent"))
                    {
                        entry.glow.reset(glow);
                        entry.glow->Start();
                    }
            // A random wait of up to 3 seconds, counted down in Update(), keeps the glows of
            // several ingredients from moving in step.
            entry.glowDelay = Random::Float() * 3.0f;
        }
        // An entry is added for an empty cell too, because OnDrawObject() uses the cell's child
        // index as the index into this list.
        ingredientIcons.push_back(std::move(entry));
    }
}

void RecipeDialog::PlayOpening()
{
    engLayout* layout = GetLayout();
    engLayoutAnimation animation;
    engLayoutAnimation::Value* fade = animation.AddTrack(engLayoutAnimation::kFade, "SineInOut");
    fade->SetBegin(0.0f);
    fade->SetEnd(1.0f);
    fade->SetDelay(0.0f);
    fade->SetTime(kFadeInTime);
    // The fade always runs. The slide mode adds growth from nothing and a move to the centre, both
    // lasting the slide time.
    if (GetOpenMode() == kOpenSlide)
    {
        engLayoutAnimation::Value* scale = animation.AddTrack(engLayoutAnimation::kScale, "SineInOut");
        scale->SetBegin(0.0f);
        scale->SetEnd(1.0f);
        scale->SetDelay(0.0f);
        scale->SetTime(GetSlideTime());
        const vec2i screen = engGetScreenSize();
        const vec2f size = layout->GetSize();
        // The whole-pixel centre of the screen, rounded as in PortalPassingDialog::Show().
        const vec2f centre(static_cast<float>(screen.x / 2) - std::floor(size.x * 0.5f + 0.5f),
                           static_cast<float>(screen.y / 2) - std::floor(size.y * 0.5f + 0.5f));
        engLayoutAnimation::Value* move = animation.AddTrack(engLayoutAnimation::kPos, "SineInOut");
        move->SetBegin(GetSlideStart());
        move->SetEnd(centre);
        move->SetDelay(0.0f);
        move->SetTime(GetSlideTime());
    }
    // The layout itself is the animated object, so the window moves and fades as a whole.
    layout->AddAnimation(animation, false, static_cast<engLayoutObject*>(layout));
    // Nothing clicked before the window opened reaches it.
    layout->ClearRequests();
}

// ---- Answers ----

uint32_t RecipeDialog::OnRequest(const engRequest& request)
{
    std::string event;
    engLayout* layout = GetLayout();
    // A click does not close the window at once: it starts the fade-out and leaves the answer in
    // pendingResult, which Update() gives out when the animation has ended. Clicks during the
    // opening or the closing are ignored, so the fade cannot be started twice.
    if (request.id == engLayoutObject::kRequestEvent && request.value.ToString(event) &&
        engLayoutObject::SameText(event, "click") && !layout->HasAnimations())
    {
        engLayoutAnimation animation;
        engLayoutAnimation::Value* fade = animation.AddTrack(engLayoutAnimation::kFade, "SineOut");
        fade->SetEnd(0.0f);
        fade->SetDelay(0.0f);
        fade->SetTime(kFadeOutTime);
        layout->AddAnimation(animation, false, static_cast<engLayoutObject*>(layout));
        pendingResult = HashString("ok").Hash();
    }
    return 0;
}

uint32_t RecipeDialog::Update(float dt)
{
    if (hint)
        hint->Update(dt);
    for (IngredientIcon& entry : ingredientIcons)
    {
        if (!entry.glow)
            continue;
        // The glow stands still until its wait is used up: with 0.02 left and a step of 0.05 the
        // wait becomes -0.03, and the emitter advances from the next update on.
        if (entry.glowDelay <= 0.0f)
            entry.glow->Update(dt);
        else
            entry.glowDelay -= dt;
    }
    // The answer is held back while the fade-out runs; returned earlier, it would cut the fade
    // short.
    if (pendingResult == HashString("ok").Hash() && !GetLayout()->HasAnimations())
        return pendingResult;
    return Dialog::Update(dt);
}

bool RecipeDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    // The hint sees every pointer event first, and the base gets it regardless.
    if (hint)
        hint->HandleInput(kind, x, y);
    return Dialog::OnPointer(kind, x, y);
}

// ---- Drawing ----

bool RecipeDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!object)
        return false;
    // The icon is drawn in the call after the object, so it lies on top of it. Only visible
    // objects with the var "ico" carry one.
    if (before || !m_dialog || object->GetVar() != "ico" || !object->IsVisible())
        return object->IsVisible();
    const engLayoutObject* parent = object->GetParent();
    const int32_t k = parent ? parent->IndexOfChild(object) : -1;
    // The list is empty for an unknown recipe and may be shorter than the grid, so the index is
    // checked before use.
    if (k < 0 || k >= static_cast<int32_t>(m_dialog->ingredientIcons.size()))
        return object->IsVisible();
    IngredientIcon& entry = m_dialog->ingredientIcons[static_cast<size_t>(k)];
    if (!entry.icon)
        return object->IsVisible();
    Sprite& icon = *entry.icon;
    // Small icons keep their own size and larger ones are fitted to the cell. The size is chosen
    // anew at each draw, since the layout's scale is multiplied in below and would otherwise build
    // up from frame to frame.
    if (static_cast<float>(LargerSide(icon.GetSize())) <= kIngredientSide)
        icon.SetZoomedScale(1.0f, false);
    else
        icon.ScaleToFit(kIngredientSide, false);
    Color4i colour{255, 255, 255, 255};
    if (const Color4i* own = object->GetColor())
        colour = *own;
    const float alpha = std::clamp(object->GetAlpha(), 0.0f, 1.0f);
    // The icon fades with its cell: an alpha of 200 at an opacity of 0.5 becomes 100. The clamp
    // keeps the result within a byte.
    colour.a = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::lround(colour.a * alpha)), 0, 255));
    icon.SetColor(colour);
    const vec2f at = object->GetWorldPosition();
    icon.SetPosition(at);
    const vec2f layoutScale = m_layout ? m_layout->GetScale() : vec2f(1.0f, 1.0f);
    // The qualified calls go to engSprite's own scale functions, past any versions in Sprite.
    const vec2f scale = icon.engSprite::GetScale();
    icon.engSprite::SetScale(vec2f(scale.x * layoutScale.x, scale.y * layoutScale.y));
    icon.Draw(false);
    if (entry.glow)
    {
        entry.glow->SetPosition(at);
        entry.glow->SetScale(layoutScale.x, layoutScale.y);
        // A step of zero follows the new position and scale without advancing the effect's time,
        // which belongs to RecipeDialog::Update().
        entry.glow->Update(0.0f);
        entry.glow->Draw();
    }
    return object->IsVisible();
}
