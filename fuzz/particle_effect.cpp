// Fuzz target: particle effect files ("gfx/particles/NAME.xml") and the frame files of their
// textures, read the way the game reads them, then run. The input's first line is served as the
// frame file of every texture; the rest is the effect file. Every file exists (a texture's frame
// file is that first line) and every picture is 64 × 32.
// The effect is started, moved, turned, scaled, stepped, drawn, stopped and cleared, so that what
// a file sets reaches every part of the simulation.
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "fuzz/support/PictureEngine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace
{
class ParticleEngine : public PictureEngine
{
public:
    std::string frameFile;

    int OpenFile(const char16_t* path, int mode) override
    {
        const std::u16string p = path ? path : u"";
        if (p.ends_with(u".txt") && !files.count(p))
            files[p] = frameFile;
        return MemoryFileEngine::OpenFile(path, mode);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ParticleEngine* s_engine = [] {
        auto* engine = new ParticleEngine();
        engSetEngine(engine);
        // The log swallows every line while no application runs: the fuzzer's output stays clean.
        engLog::Instance();
        return engine;
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    s_engine->frameFile = line == std::string::npos ? std::string() : input.substr(0, line);
    s_engine->files.clear();
    s_engine->files[u"gfx/particles/fx.xml"] = line == std::string::npos ? input : input.substr(line + 1);

    // A catalogue of its own for each input, with a small pool, so that a file asking for
    // particles without end is stopped early.
    engParticleManager catalogue;
    catalogue.SetPoolLimit(2048);
    const std::unique_ptr<engParticleEmitterRef> effect(catalogue.GetEmitter("fx"));
    if (!effect)
        return 0;
    effect->Start({50.0f, 50.0f});
    for (int i = 0; i < 40; ++i)
    {
        effect->SetPosition({50.0f + float(i) * 3.0f, 50.0f});
        if (i == 10)
        {
            effect->SetAngle(45.0f);
            effect->SetScale(1.5f, 0.5f);
            effect->SetUseEffectArea(false);
            effect->SetEmissionArea(120.0f, 30.0f);
        }
        if (i == 20)
        {
            effect->MoveBy({-10.0f, 7.0f});
            effect->SetAlpha(0.5f);
            effect->SetTint(10, 300, -5);
            effect->RefreshColors();
        }
        effect->Update(0.04f);
    }
    effect->Draw();
    effect->DrawTransformed(engMatrix::FromTransform({3.0f, 4.0f}, 30.0f, 2.0f));
    effect->Stop(5);
    for (int i = 0; i < 30 && effect->IsActive(); ++i)
        effect->Update(0.04f);
    effect->Unload();
    effect->Start();
    effect->Update(0.04f);
    effect->Clear();
    return 0;
}
