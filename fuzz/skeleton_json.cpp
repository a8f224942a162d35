// Fuzz target: skeleton files as mods ship them. A file that reads is then posed and animated the
// way the game uses it: every skin, every animation on two tracks with mixes, world transforms
// and the world vertices of every attachment.
#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/AttachmentLoader.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonReader.h"
#include "Tarnex/libs/skeleton/TexturedMesh.h"
#include "Tarnex/libs/skeleton/WorldVertices.h"
#include "fuzz/support/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using fuzzsupport::Check;

// Plain attachments without pictures; paths starting with "skip" are left out.
class PlainLoader : public Skel::AttachmentLoader
{
public:
    // The skin and the error text go unused, so a refused attachment comes back as null with no
    // message.
    std::shared_ptr<Skel::Attachment> NewAttachment(Skel::Skin&, Skel::AttachmentType type, const std::string& name,
                                                    const std::string& path, std::string&) override
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "skip/a" is left out, "a/skip" is kept.
        if (path.rfind("skip", 0) == 0)
            return nullptr;
        return Skel::NewAttachmentOfType(type, name);
    }
};

// The buffer belongs to the caller so that its capacity is reused from frame to frame; its
// contents mean nothing between calls. World transforms must be up to date before the call.
void ComputeVertices(const Skel::Skeleton& skeleton, std::vector<float>& buffer)
{
    for (const Skel::Slot* slot : skeleton.GetDrawOrder())
    {
        const Skel::Attachment* attachment = slot->GetAttachment().get();
        if (!attachment)
            continue;
        // Sized anew for each attachment, so the length announced here and the count the next call
        // returns must agree exactly.
        buffer.resize(static_cast<size_t>(Skel::WorldVerticesLength(*attachment)));
        Check(Skel::ComputeSlotWorldVertices(*slot, buffer.data(), static_cast<int>(buffer.size())) ==
              static_cast<int>(buffer.size()));
        if (const auto* mesh = dynamic_cast<const Skel::TexturedMesh*>(attachment))
        {
            Check(mesh->uvs.size() == buffer.size());
            // An index names a vertex, whose x lies at index * 2. With 8 floats, index 3 gives 6
            // and passes, while 4 gives 8 and fails.
            for (int index : mesh->triangles)
                Check(index >= 0 && static_cast<size_t>(index) * 2 < buffer.size());
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PlainLoader loader;
    Skel::SkeletonReader reader(loader);
    const std::shared_ptr<Skel::SkeletonData> skeletonData = reader.ReadText(text);
    if (!skeletonData)
    {
        // A refused file must come with a reason.
        Check(!reader.GetError().empty());
        return 0;
    }

    Skel::Skeleton skeleton(skeletonData);
    skeleton.SetYDown(true);
    std::vector<float> buffer;
    skeleton.UpdateWorldTransform();
    ComputeVertices(skeleton, buffer);
    // The last skin stays on for the animations below.
    for (const std::shared_ptr<Skel::Skin>& skin : skeletonData->skins)
    {
        skeleton.SetSkin(skin);
        skeleton.SetSlotsToSetupPose();
    }

    auto stateData = std::make_shared<Skel::AnimationStateData>(skeletonData);
    // The steps below add up to 0, 0.1 and then 0.47 seconds, so frames fall both inside a 0.2
    // second mix and past its end.
    stateData->defaultMix = 0.2f;
    Skel::AnimationState state(stateData);
    int events = 0;
    state.SetEventListener([&](int, Skel::TrackEntry&, const Skel::Event& event) {
        Check(event.data != nullptr);
        ++events;
    });
    const float steps[] = {0.0f, 0.1f, 0.37f, 1.3f, 0.05f};
    // The cap bounds the time one input can take.
    const size_t animations = std::min<size_t>(skeletonData->animations.size(), 8);
    for (size_t i = 0; i < animations; ++i)
    {
        const Skel::Animation* animation = skeletonData->animations[i].get();
        Check(state.SetAnimation(0, animation, i % 2 == 0) != nullptr);
        // Track 1 gets the following animation, wrapping at the full count rather than the cap: of
        // 3, the last queues the first; of 10, round 7 queues number 8. A lone animation plays on
        // both tracks.
        Check(state.AddAnimation(1, skeletonData->animations[(i + 1) % skeletonData->animations.size()].get(),
                                 i % 3 == 0, 0) != nullptr);
        skeleton.flipX = i % 2 == 1;
        for (const float step : steps)
        {
            // The order matters: times advance, the state poses the bones, world transforms follow
            // from that pose, and the vertices are computed from those transforms.
            skeleton.Update(step);
            state.Update(step);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            ComputeVertices(skeleton, buffer);
        }
    }
    // With the tracks emptied, the setup pose is computed once more on a skeleton that animations
    // have already changed.
    state.ClearTracks();
    skeleton.SetToSetupPose();
    skeleton.UpdateWorldTransform();
    ComputeVertices(skeleton, buffer);
    return 0;
}
