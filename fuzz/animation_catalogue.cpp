// Fuzz target: the frame-animation catalogue "data/animations.xml". The input is the file; the
// catalogue reads it in preview mode (so that preview layers are read too) as the frame-animation
// editor does. Every picture name exists and makes a 64 × 32 picture. Each animation then plays in
// a player that is advanced with finite and unbounded time steps and drawn in every form, the
// players go through the catalogue's update, and each animation is written out and read back.
// The rules that the players rely on are checked after every read.
// fuzz-link: game
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Animator.h"
#include "core/CoreServices.h"
#include "framework/engXml.h"
#include "fuzz/support/PictureEngine.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
void Quiet(int, std::string_view) {}

// Every move list is padded to the animation's frames, counts stay within the limit, and only an
// animation of no frames may have an empty play order.
void Check(const Animation& animation)
{
    if (animation.frames > Animation::kMaxFrames || (animation.order.empty() && animation.frames > 0))
        std::abort();
    for (const AnimationLayer& layer : animation.layers)
    {
        if (layer.frames > Animation::kMaxFrames || !layer.sprite)
            std::abort();
        if (!layer.root && static_cast<int64_t>(layer.moves.size()) < animation.frames)
            std::abort();
    }
}

void Play(Animator& catalogue, Animation* animation)
{
    Ref<AnimationEntity> player = catalogue.CreateEntity(animation);
    player->Play(animation->continuously);
    const float steps[] = {0.0f,
                           0.016f,
                           1.0f,
                           -1.0f,
                           1e30f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           0.25f};
    for (float dt : steps)
    {
        catalogue.Update(dt);
        player->Draw(vec2f(10.0f, 20.0f), 1.5f, false, 30);
        player->Draw(vec2f(0.0f, 0.0f), 0.0f, true, -400);
        player->DrawFitted(vec2f(0.0f, 0.0f), 60, 30, true, 0, 3);
        player->DrawToHeight(vec2f(5.0f, 5.0f), 40.0f, 2.0f, false, 90);
        player->DrawForEditor(vec2f(0.0f, 0.0f), 1.0f, true, 0, {0, 2, -1}, true);
        for (const AnimationLayer& layer : player->GetLayers())
            player->GetLayerMove(layer.name.c_str());
    }
    for (const AnimationLayer& layer : animation->layers)
        player->SetLayerVisible(HashString(layer.name), false);
    player->Draw(vec2f(0.0f, 0.0f), 1.0f, false, 0);
}

void WriteAndReadBack(const Animation& animation)
{
    engXml document;
    animation.Save(document.AddDeclaration("ani"));
    Ref<Animation> again(new Animation());
    again->Load(document.GetRoot(), true);
    Check(*again);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureEngine& engine = PictureEngine::Installed();
    CoreServices::SetLog(&Quiet);
    engine.files.clear();
    engine.files[u"data/animations.xml"] = std::string(reinterpret_cast<const char*>(data), size);

    Ref<Animator> catalogue(new Animator(true));
    for (const Ref<Animation>& animation : catalogue->GetAnimations())
    {
        Check(*animation);
        Play(*catalogue, animation.Get());
        WriteAndReadBack(*animation);
    }
    if (!catalogue->GetAnimations().empty())
        catalogue->Reload(catalogue->GetAnimations().back().Get());
    catalogue = nullptr;
    Animator::ReleaseInstance();
    return 0;
}
