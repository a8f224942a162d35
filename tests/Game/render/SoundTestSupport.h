// Shared pieces of the sound catalogue's tests: the real engine with SDL's dummy audio driver,
// run in a folder of data files, with a frame time the test sets; a world view of a known size;
// and catalogues written in the test.
#pragma once

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SoundBinder.h"
#include "Source/Game/render/Sounds.h"
#include "framework/engSample.h"
#include "framework/engSound.h"
#include "framework/engSoundManager.h"
#include "framework/engXml.h"
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace soundtest
{
class SoundEngine : public Tarnex::Test::TestEngine
{
public:
    // The duration of the last frame, as the volume slides read it.
    void SetFrameTime(float seconds) { m_frameTime = seconds; }
};

// A view of 1000 x 600 world units whose camera offset a test may move.
class ViewWorld : public IRenderWorld
{
public:
    View GetRenderView() const override
    {
        View view;
        view.cameraOffset = cameraOffset;
        view.screenSize = {1000, 600};
        view.viewSize = {1000.0f, 600.0f};
        view.cellSize = 40;
        return view;
    }
    Color3i GetRenderLight(const vec2f&) override { return Color3i(255, 255, 255); }
    vec2f RenderScreenToWorld(const vec2f& screen) const override { return screen; }
    vec2i RenderScreenToCell(const vec2f&) const override { return {0, 0}; }

    vec2f cameraOffset{0.0f, 0.0f};
    static inline ViewWorld* s_current = nullptr;
};

// Runs in a data folder (the source tree's content folder unless the test names another), with
// the real engine and its mixer on the dummy audio driver and a frame time of 1/60 s.
class SoundTest : public ::testing::Test
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    // The centre of the view: where a positioned sound is heard fully.
    static constexpr float kCentreX = 500.0f;
    static constexpr float kCentreY = 300.0f;

    virtual std::filesystem::path DataFolder() const
    {
        const char* source = std::getenv("QM_SOURCE_DIR");
        return std::filesystem::path(source ? source : ".") / "content";
    }

    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(DataFolder());
        engine = std::make_unique<SoundEngine>();
        engine->audioStarts = true;
        engine->UseFakePlatform();
        engine->Init();
        engSetEngine(engine.get());
        engine->SetFrameTime(kFrame);
        ViewWorld::s_current = &world;
        // The source is put back afterwards: in a program that links the world, later tests see
        // the world's own current world again.
        m_previousSource = IRenderWorld::GetCurrentSource();
        IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return ViewWorld::s_current; });
        NetworkHelper::SetGameNetworkMode(0);
    }
    void TearDown() override
    {
        // Samples are cached across engines: each goes back to this engine before it ends.
        if (Sounds* sounds = Sounds::InstanceIfExists())
        {
            sounds->Clear();
            for (const Ref<Sound>& sound : sounds->GetCatalogue())
                if (!sound->ambient)
                    for (const std::string& file : sound->files)
                        if (engSample* sample = engSoundManager::Instance()->LoadSound(file)->GetSample())
                            sample->Unload();
        }
        SoundBinder::ReleaseInstance();
        Sounds::ReleaseInstance();
        Scale::ReleaseInstance();
        IRenderWorld::SetCurrentSource(m_previousSource);
        ViewWorld::s_current = nullptr;
        NetworkHelper::SetGameNetworkMode(0);
        engSetEngine(nullptr);
        engine.reset();
        std::filesystem::current_path(m_previous);
    }

    // A catalogue of the "sound" elements given, with the quiet time over.
    Sounds* UseCatalogue(const std::string& elements)
    {
        engXml xml;
        EXPECT_TRUE(xml.Parse(("<sounds>" + elements + "</sounds>").c_str()));
        Sounds* sounds = Sounds::Instance();
        sounds->LoadCatalogueFrom(xml.GetRoot());
        sounds->SetQuietTime(0.0f);
        return sounds;
    }

    // Ends what the instance's sample plays, as the mixer does when the file is over.
    static void FinishSample(SoundInstance* instance)
    {
        ASSERT_NE(instance->GetSamplePlayer(), nullptr);
        instance->GetSamplePlayer()->Stop();
    }

    std::unique_ptr<SoundEngine> engine;
    ViewWorld world;
    std::filesystem::path m_previous;
    IRenderWorld* (*m_previousSource)() = nullptr;
};
} // namespace soundtest
