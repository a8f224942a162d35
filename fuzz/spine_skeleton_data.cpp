// Fuzz target: skeletons as the framework loads them for layouts. The input is a skeleton file,
// optionally preceded by an atlas and a line "%%": both are read through the engine's file layer
// as "fuzz/fuzz.atlas" and "fuzz/fuzz.json" by the skeleton resource, with the attachment
// pictures beside them (every picture name exists). A skeleton that reads is then posed and
// turned into triangles the way the widget does it: every skin, every animation once and looping,
// mirrors, colour and place.
#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engSpineInstance.h"
#include "framework/engSpineSkeletonData.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace
{
// Picture files exist under any name; the null engine makes an image of every one.
class PictureFileEngine : public MemoryFileEngine
{
public:
    bool IsFileExist(const char16_t* path) override
    {
        const std::u16string_view name(path ? path : u"");
        return name.ends_with(u".png") || MemoryFileEngine::IsFileExist(path);
    }
};

using fuzzsupport::Check;

void Exercise(engSpineInstance& instance, const Skel::SkeletonData& data)
{
    instance.SetPosition({320, 240});
    instance.Update(0.016f);
    std::string skins[] = {"", "default"};
    if (!data.skins.empty())
        skins[0] = data.skins.back()->GetName();
    for (const std::string& skin : skins)
    {
        instance.SetSkin(skin);
        for (const auto& animation : data.animations)
        {
            for (const bool loop : {false, true})
            {
                instance.Play(animation->GetName(), loop);
                instance.SetFlip(loop ? 0 : 1, true);
                instance.SetColor(Color4i(255, loop ? 128 : 255, 0, 200));
                for (int i = 0; i < 4; ++i)
                {
                    instance.SetAngle(static_cast<float>(i * 30));
                    instance.Update(0.3f);
                    Check(instance.GetWorldTriangles().size() == instance.GetLocalTriangles().size());
                }
                instance.Stop();
                instance.SetFlip(0, false);
                instance.SetFlip(1, false);
            }
        }
    }
    instance.Update(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        // The log swallows every line while no application runs: the fuzzer's output stays clean.
        engLog::Instance();
        return engine;
    }();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    s_engine->files.clear();
    const size_t split = input.find("\n%%\n");
    if (split == std::string_view::npos)
    {
        s_engine->files[u"fuzz/fuzz.json"] = std::string(input);
    }
    else
    {
        s_engine->files[u"fuzz/fuzz.atlas"] = std::string(input.substr(0, split));
        s_engine->files[u"fuzz/fuzz.json"] = std::string(input.substr(split + 4));
    }

    engSpineSkeletonData skeleton;
    Check(skeleton.Load("fuzz/fuzz.json"));
    std::unique_ptr<engSpineInstance> instance(skeleton.CreateInstance());
    if (!instance)
        return 0;
    Exercise(*instance, *skeleton.GetSkeletonData());
    // An instance keeps what it uses when the resource lets its skeleton go.
    skeleton.Unload();
    instance->SetColor(Color4i(1, 2, 3, 4));
    instance->Update(0.1f);
    return 0;
}
