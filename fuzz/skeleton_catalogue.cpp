// Fuzz target: the skeletal animation catalogue "data/SpineAnimations.xml" and the equipment skins
// "data/equip_skins.csv". The input is the catalogue, then (after the first NUL byte, when there
// is one) the skin table. Every entry's skeleton file is a small figure skeleton (every file
// exists), so each resource loads; each is then played in an instance through every animation,
// with adapters, finite and unbounded time steps, skins, slot settings and draws, and re-textured
// skins are made from the skin table's names.
// fuzz-link: game
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/CoreServices.h"
#include "fuzz/support/PictureEngine.h"

#include <cstdint>
#include <limits>
#include <string>

namespace
{
void Quiet(int, std::string_view) {}

const char* const kSkeleton = R"({"bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 10}],
  "slots": [{"name": "body", "bone": "body", "attachment": "body"}, {"name": "cloak", "bone": "root", "attachment": "cloak"}],
  "events": [{"name": "step"}, {"name": "attack"}],
  "skins": [{"name": "default", "attachments": [{"slot": "body", "name": "body", "width": 20, "height": 10},
    {"slot": "cloak", "name": "cloak", "type": "mesh", "vertices": [0, 0, 10, 0, 10, 10], "uvs": [0, 0, 1, 0, 1, 1],
     "triangles": [0, 1, 2]}]},
    {"name": "red", "attachments": [{"slot": "body", "name": "body", "path": "red", "width": 20, "height": 10}]}],
  "animations": [{"name": "walk", "bones": [{"bone": "body", "translate": [{"time": 0}, {"time": 1, "x": 5}]}],
    "events": [{"time": 0, "name": "step"}, {"time": 0.5, "name": "attack"}]},
    {"name": "idle", "slots": [{"slot": "body", "color": [{"time": 0, "color": "ff0000ff"}, {"time": 0.3, "color": "ffffffff"}]}]}]})";

void Exercise(SpineAnimator& catalogue, SpineAnimation* resource)
{
    Ref<SpineAnimationEntity> e = catalogue.CreateEntityFromResource(resource, 0);
    Ref<SpineAniWrapperMulti> adapter = SpineAniWrapperMulti::Create(e.Get(), String("|walk-2,idle,swim-x"), true);
    e->SetWorldLit(true);
    e->SetDrawRange(0, 1);
    const float steps[] = {0.0f,
                           0.016f,
                           1.0f,
                           -1.0f,
                           1e30f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           0.25f};
    for (const std::string& name : resource->GetAnimationNames())
    {
        e->SetAnimationByName(String(name.c_str()), true);
        adapter->Play(true);
        for (float dt : steps)
        {
            catalogue.Update(dt);
            adapter->Update(dt);
            e->Draw(vec2f(10.0f, 20.0f), true, 30.0f);
            e->PopEvent();
        }
    }
    adapter->SetAnimationName(String("&idle,walk"));
    adapter->Play(false);
    e->Update(0.5f, true);
    e->SetSkinByName("red");
    e->SetSlotColor(HashString("body"), 1, 2, 3);
    e->GetEventNames();
    Ref<SpineAnimationEntity> copy = e->Clone();
    for (const SpineAnimator::EquipSkins& row : catalogue.GetEquipSkins())
        resource->GetRetexturedSkin(row.key, row.second, row.third);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureEngine& engine = PictureEngine::Installed();
    CoreServices::SetLog(&Quiet);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    engine.files.clear();
    engine.files[u"data/voduv_resources.xml"] = "<resources/>";
    engine.files[u"data/SpineAnimations.xml"] = input.substr(0, cut);
    if (cut != std::string::npos)
        engine.files[u"data/equip_skins.csv"] = input.substr(cut + 1);

    Ref<SpineAnimator> catalogue(new SpineAnimator());
    // Every skeleton file of the entries is the figure.
    for (const Ref<SpineAnimation>& resource : catalogue->GetResources())
    {
        const std::string path = resource->GetSkeletonPath();
        engine.files[std::u16string(path.begin(), path.end())] = kSkeleton;
    }
    for (const Ref<SpineAnimation>& resource : catalogue->GetResources())
        Exercise(*catalogue, resource.Get());
    catalogue->UnloadImages();
    catalogue = nullptr;
    SpineAnimator::ReleaseInstance();
    return 0;
}
