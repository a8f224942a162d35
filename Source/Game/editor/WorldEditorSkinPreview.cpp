// The items editor's look of an item on a dwarf: three skeletal dwarves dressed in the selected
// resource's skins, with its weapon in hand, and the draw callbacks of the editor's previews.
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"

#include <imgui.h>

#include <array>

namespace
{
// One view's skeleton file and animations: the body animation for the male and the female dwarf,
// the same with a shield, and the shooting animation of a pistol and of any other weapon.
struct PreviewView
{
    const char* skeleton;
    const char* male;
    const char* female;
    const char* maleShield;
    const char* femaleShield;
    const char* pistol;
    const char* rifle;
};
// The index in this table is the view number. BuildSkinPreview fills previewAnimations in this
// order and PreviewPlacement takes the same index, so a fourth view needs a fourth placement too.
// The last view names one animation six times, so neither a shield nor a weapon changes its body's
// pose.
constexpr std::array<PreviewView, 3> kViews = {{
    {"gfx/Spine/characters/dwarf_new/dwarf_main.json", "main_12(inventory)", "female_main_12(inventory)",
     "main_12(inventory)(shield)", "female_main_01(shield)", "gun_shoot", "rifle_shoot"},
    {"gfx/Spine/characters/dwarf_new/dwarf_prof.json", "main_01", "main_01", "main_01(shield)", "main_01(shield)",
     "main_pistol", "main_rifle"},
    {"gfx/Spine/characters/dwarf_new/dwarf_back.json", "rock-climbe_stay", "rock-climbe_stay", "rock-climbe_stay",
     "rock-climbe_stay", "rock-climbe_stay", "rock-climbe_stay"},
}};

// The body parts in order; the cloth is the last.
constexpr std::array<const char*, 4> kMaleParts = {"1.male_body_01", "1.male_beard_01", "1.male_hair_01",
                                                   "cloth_03_male"};
// One entry shorter than the male list, having no beard, so a count taken from one list must not
// be used to index the other.
constexpr std::array<const char*, 3> kFemaleParts = {"1.female_body_01", "1.female_hair_02", "cloth_03_female"};
constexpr std::array<const char*, 6> kHairSlots = {"1.beard", "brow", "hair", "hair_back", "mustache", "hair_forw"};
// Hidden once, when the dwarves are created, and not touched by later rebuilds.
constexpr std::array<const char*, 4> kLightSlots = {"torse_light", "arm1_light", "arm2_light", "head_light"};
constexpr const char* kCombinedSkin = "appeareanceSkin";

// Loads the skeleton data if needed and returns null when the resource, its data or the skin is
// not there. The callers take null as a layer to leave out and go on with the next one.
std::shared_ptr<Skel::Skin> FindSkin(SpineAnimationEntity& dwarf, const std::string& name)
{
    SpineAnimation* resource = dwarf.GetResource();
    if (!resource || !resource->EnsureSkeletonData() || !resource->GetSkeletonData())
        return nullptr;
    return resource->GetSkeletonData()->FindSkin(name);
}

// A copy of the skin named "item skin" whose attachments draw the pictures of the same names in
// the folder.
SpineSkin CopySkinFromFolder(const Skel::Skin& source, const std::string& folder)
{
    auto skin = std::make_shared<Skel::Skin>("item skin");
    std::string base = folder;
    // Trailing slashes go, so that the join below puts in exactly one: "a/b//" and "hat" give
    // "a/b/hat". With an empty folder the entry's own name is the picture.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    for (const Skel::Skin::Entry& entry : source.GetEntries())
    {
        const std::string picture = base.empty() ? entry.name : base + "/" + entry.name;
        // The copy keeps the slot index and name of the source entry, so it sits where the
        // original does. An entry that gives no copy is left out of the skin.
        if (std::shared_ptr<Skel::Attachment> copy =
                SpineAttachmentLoader::CopyAttachment(entry.attachment.get(), picture))
            skin->AddAttachment(entry.slotIndex, entry.name, std::move(copy));
    }
    return skin;
}

// For properties whose text is used. Flags such as "pistol" are tested against null instead, so
// there an empty value still counts as set.
bool IsSet(const WorldEditor::PropertyData* property) { return property && !property->value.empty(); }
} // namespace

// Returns the first entry of that name not marked unset, or null. The pointer leads into the
// caller's vector and is good until that vector changes.
const WorldEditor::PropertyData* WorldEditor::FindSetProperty(const std::vector<PropertyData>& properties,
                                                              std::string_view name)
{
    for (const PropertyData& property : properties)
        if (property.name == name && !property.unset)
            return &property;
    return nullptr;
}

vec2f WorldEditor::PreviewPlacement(size_t view)
{
    constexpr std::array<vec2f, 3> kPlacements = {vec2f(20.0f, 170.0f), vec2f(180.0f, 170.0f), vec2f(100.0f, 350.0f)};
    // A view number past the table falls back to the first placement instead of reading beyond the
    // array.
    return kPlacements[view < kPlacements.size() ? view : 0];
}

// Dresses the dwarves for the selected resource. Each dwarf gets its layers in a fixed order (body
// parts, the equipment type's skin, then the "dskin" skin), then its animation and its weapon. The
// early returns leave the dwarves and skins of the previous build in place.
void WorldEditor::BuildSkinPreview()
{
    if (!selectedResource)
        return;
    ResourceData& item = *selectedResource;
    item.blockPart.previewImageIndex = 0;
    const std::string& equipType = item.equipType;
    // A skin folder outside the mod and the game's pictures (logged there) loads nothing.
    const std::string folder = EditorModPaths::ResolveStoredPath(item.skinFile, GetOpenMod());
    const PropertyData* dskin = FindSetProperty(item.properties, "dskin");
    const PropertyData* weapon = FindSetProperty(item.properties, "spine");
    if (equipType.empty() && !IsSet(dskin) && !IsSet(weapon))
        return;
    const EquipSkins skins = EditorQueries::FirstNamed(equipSkins, equipType);

    // previewSkins holds the skins made by the previous build, so they are released here before
    // the list is filled again.
    for (SpineSkin& skin : previewSkins)
        FreeSpineSkin(skin);
    previewSkins.clear();
    // The three dwarves are created on the first build and reused afterwards. Whatever depends on
    // the item or on the chosen sex must therefore be set again in the loop below, or it would
    // carry over from the item before.
    if (previewAnimations.empty())
        for (const PreviewView& view : kViews)
        {
            Ref<SpineAnimation> resource(new SpineAnimation());
            resource->InitFromPath(view.skeleton);
            resource->scale = kPreviewSkeletonScale;
            Ref<SpineAnimationEntity> dwarf(new SpineAnimationEntity(resource.Get()));
            dwarf->EnsureLoaded();
            for (const char* slot : kLightSlots)
                dwarf->SetSlotVisible(HashString(slot), false);
            previewAnimations.push_back(dwarf);
        }

    // The presence of the property decides; its value is not read. The same goes for "pistol" and
    // "dskin_gender_depend".
    const bool hairAllowed = FindSetProperty(item.properties, "hair_enable") != nullptr;
    const char* itemClass = item.resourceElement.GetAttributeText("class");
    // The class attribute may be missing, so the pointer is tested before a string_view is made
    // from it.
    const bool helmet = equipType == "helmet" || (itemClass && std::string_view(itemClass) == "helmet");
    const bool pistol = FindSetProperty(item.properties, "pistol") != nullptr;
    const PropertyData* idle = FindSetProperty(item.properties, "idle");
    // The cloth is the last part: without cloth, and for a body item (which dresses in its place),
    // one part fewer.
    size_t count = showMale ? kMaleParts.size() : kFemaleParts.size();
    // Both conditions together still take off one part: a male has 4 parts or 3, a female 3 or 2.
    if (!showCloth || equipType == "body")
        --count;
    for (size_t v = 0; v < previewAnimations.size() && v < kViews.size(); ++v)
    {
        SpineAnimationEntity& dwarf = *previewAnimations[v];
        for (const char* slot : kHairSlots)
            if (showMale)
                dwarf.SetSlotColor(HashString(slot), 126, 59, 5);
            else
                dwarf.SetSlotColor(HashString(slot), 255, 50, 0);
        // Starts empty; each CombineSkin call takes the result so far and returns the next one, so
        // the order of the calls is the order of the layers.
        SpineSkin combined;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string part = showMale ? kMaleParts[i] : kFemaleParts[i];
            // Under a helmet "1.male_hair_01" and "1.female_hair_02" are skipped, while
            // "1.male_beard_01" does not contain "hair" and stays.
            if (!hairAllowed && helmet && part.find("hair") != std::string::npos)
                continue;
            if (const std::shared_ptr<Skel::Skin> skin = FindSkin(dwarf, part))
                combined = dwarf.CombineSkin(combined, skin.get(), kCombinedSkin, false);
        }
        if (const std::shared_ptr<Skel::Skin> source = FindSkin(dwarf, showMale ? skins.maleSkin : skins.femaleSkin))
        {
            // A separate skin is built with the item's pictures, so the skin stored in the
            // skeleton data keeps its own.
            SpineSkin itemSkin = CopySkinFromFolder(*source, folder);
            combined = dwarf.CombineSkin(combined, itemSkin.get(), kCombinedSkin, false);
            previewSkins.push_back(itemSkin);
        }
        if (IsSet(dskin))
        {
            // With the gender property set, a value of "coat" looks for "coat_male" or
            // "coat_female".
            std::string name = dskin->value;
            if (FindSetProperty(item.properties, "dskin_gender_depend"))
                name += showMale ? "_male" : "_female";
            if (const std::shared_ptr<Skel::Skin> skin = FindSkin(dwarf, name))
                combined = dwarf.CombineSkin(combined, skin.get(), kCombinedSkin, false);
        }
        dwarf.SetSkin(SpineSkin());
        dwarf.SetSkin(combined);
        // Stays empty when no layer was found, and then there is nothing to release later.
        if (combined)
            previewSkins.push_back(combined);
        const PreviewView& view = kViews[v];
        const bool shield = equipType == "shield";
        const char* body =
            shield ? (showMale ? view.maleShield : view.femaleShield) : (showMale ? view.male : view.female);
        dwarf.SetAnimationByName(String(body), true);
        // A weapon of an earlier item does not stay in the hand.
        dwarf.ClearChildren();
        if (IsSet(weapon))
        {
            // A name without a record, or a record without a valid node, leaves the dwarf with
            // empty hands and the body animation set above.
            const AnimationSpine* record = EditorQueries::FindNamed(allAnimations, weapon->value);
            if (record && record->node.IsValid())
            {
                Ref<SpineAnimation> resource(new SpineAnimation());
                resource->LoadFromXml(record->node.Element());
                resource->scale = record->PreviewScale();
                Ref<SpineAnimationEntity> held(new SpineAnimationEntity(resource.Get()));
                held->EnsureLoaded();
                if (idle)
                    held->SetAnimationByName(String(idle->value), true);
                // The same flag picks the attachment point and, on the next line, the shooting
                // animation, so the two match. The shooting animation is set after the body one,
                // also for an item that is a shield.
                dwarf.AttachChild(HashString(pistol ? "gun_pistole" : "gun_rifle"), held.Get());
                dwarf.SetAnimationByName(String(pistol ? view.pistol : view.rifle), true);
            }
        }
        // Comes last, once skin, animation and child are in place.
        dwarf.Update(0.0f, true);
    }
}

// ImGui runs this while it renders the draw list, after the window code has finished, so the
// editor passed as user data must still exist by then.
void WorldEditor::DrawSkinPreviewCallback(const ImDrawList*, const ImDrawCmd* command)
{
    const auto* editor = command ? static_cast<const WorldEditor*>(command->UserCallbackData) : nullptr;
    if (!editor)
        return;
    for (size_t v = 0; v < editor->previewAnimations.size(); ++v)
    {
        SpineAnimationEntity* dwarf = editor->previewAnimations[v].Get();
        if (!dwarf)
            continue;
        // The draw colour belongs to the shared engDraw instance, so it is set before each dwarf
        // and does not depend on what was drawn earlier.
        engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
        dwarf->SetScale(kPreviewDrawScale);
        // With the origin at (100, 50), view 1 lands at (280, 220).
        dwarf->Draw(editor->previewOrigin + PreviewPlacement(v));
    }
}

// Takes ownership of its user data: each draw command needs its own EffectPreview made with new,
// and the command must run once.
void WorldEditor::DrawEffectPreviewCallback(const ImDrawList*, const ImDrawCmd* command)
{
    auto* preview = command ? static_cast<EffectPreview*>(command->UserCallbackData) : nullptr;
    if (!preview)
        return;
    if (preview->effect)
    {
        // The effect is placed by its centre: x 10 and size 64 give 42.
        const vec2f centre(preview->x + preview->size * 0.5f, preview->y + preview->size * 0.5f);
        preview->effect->DrawTransformed(engMatrix::FromTransform(centre, 0.0f, preview->scale));
    }
    // Also reached when there is no effect, so the object is released either way.
    delete preview;
}

// Unlike the effect callback, this one does not own its user data: the picture is drawn and left
// alive.
void WorldEditor::DrawObjectPreviewCallback(const ImDrawList*, const ImDrawCmd* command)
{
    auto* picture = command ? static_cast<engImage*>(command->UserCallbackData) : nullptr;
    if (!picture)
        return;
    engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
    picture->Draw(0.0f, 0.0f, 0);
}
