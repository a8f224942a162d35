// Fuzz target: image-pack descriptions (N.xml, or the first line of N.txt) and the one-line
// descriptions of frame animations, read the way the game reads them. Byte 0 chooses the pack's
// form: an odd value serves the rest of the input as "pack.xml", an even one as "pack.txt"; the
// rest is also the description "anim.txt" of an animation over a 64 × 32 picture. Every picture
// name exists and makes such a picture. Then the pack's frames are drawn and the animations
// played, with finite and unbounded time steps.
#include "framework/engAnimation.h"
#include "framework/engBaseObject.h"
#include "framework/engImage.h"
#include "framework/engImageManager.h"
#include "framework/engImagePack.h"
#include "framework/engLog.h"
#include "fuzz/support/PictureEngine.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace
{
void Play(engSprite* sprite)
{
    const std::unique_ptr<engSprite> owned(sprite);
    auto* animation = dynamic_cast<engAnimation*>(sprite);
    if (!animation)
        return;
    animation->Precache();
    animation->SetMode(engAnimation::kPingPong, engAnimation::kEndLast, {});
    animation->Play(0, 0.5f);
    for (int i = 0; i < 8; ++i)
        animation->Update(0.1f);
    animation->Update(std::numeric_limits<float>::infinity());
    animation->Stop(true);
    animation->Update(100.0f);
    animation->Draw();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureEngine& engine = PictureEngine::Installed();
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    engine.files.clear();
    engine.files[(data[0] & 1) ? u"pack.xml" : u"pack.txt"] = body;
    engine.files[u"anim.txt"] = body;

    engImageManager manager;
    {
        const std::unique_ptr<engImagePack> pack(manager.CreateImagePack(std::u16string(u"pack")));
        if (pack->Precache())
            for (int i = 0; i < pack->GetFrameCount(); ++i)
                if (engImage* frame = pack->GetFrame(i))
                    frame->Draw(0.0f, 0.0f, 0);
    }
    Play(engAnimation::Load(u"anim", &manager));
    Play(engAnimation::Load(u"anim", nullptr));
    return 0;
}
