// The engine with its audio system: started when allowed, updated every frame, reading sound
// files through the engine's file layer.
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace Tarnex;
using namespace Tarnex::Test;

TEST(EngineAudio, StartsWhenAllowed)
{
    TestEngine engine;
    engine.audioStarts = true;
    engine.UseFakePlatform();
    engine.Init();
    EXPECT_FALSE(engine.GetState(ENG_NO_AUDIO));
    engine.Update();
    EXPECT_FLOAT_EQ(engine.GetSoundVolume(), 1.0f);
    engine.SetSoundVolume(-1.0f);
    EXPECT_FLOAT_EQ(engine.GetSoundVolume(), 0.0f);
    EXPECT_EQ(engine.LoadSound(u"sounds/does-not-exist"), -1);
}

TEST(EngineAudio, SwitchedOffBeforeInit)
{
    TestEngine engine;
    engine.audioStarts = true;
    engine.SetState(ENG_NO_AUDIO, true);
    engine.UseFakePlatform();
    engine.Init();
    EXPECT_TRUE(engine.GetState(ENG_NO_AUDIO));
    EXPECT_EQ(engine.LoadSound(u"sounds/click"), -1);
    EXPECT_EQ(engine.CreateSoundChannel(1000), -1);
}

namespace
{
// The test tone of one second, loaded by its name without extension; -1 when it cannot be.
int LoadTone(TestEngine& engine)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    if (!source)
        return -1;
    std::string path = std::string(source) + "/tests/Tarnex/Sound/data/tone440";
    std::u16string wide(path.begin(), path.end());
    return engine.LoadSound(wide.c_str());
}
} // namespace

TEST(EngineAudio, SoundFilesComeThroughTheFileLayer)
{
    TestEngine engine;
    engine.audioStarts = true;
    engine.UseFakePlatform();
    engine.Init();
    int sample = LoadTone(engine);
    ASSERT_GE(sample, 0);
    int channel = engine.CreateSoundChannel(sample);
    ASSERT_GE(channel, 0);
    engine.PlaySoundChannel(channel, 0.5f, false);
    EXPECT_TRUE(engine.IsSoundChannelPlaying(channel));
    EXPECT_FLOAT_EQ(engine.GetSoundChannelVolume(channel), 0.5f);
    engine.StopSoundChannel(channel);
    EXPECT_TRUE(engine.ReleaseSoundChannel(channel));
    EXPECT_TRUE(engine.ReleaseSound(sample));
}

// With frames of a fixed length the sound is mixed by the frames: a sound plays on while the
// wall clock runs past its end, and ends after the frames of its length.
TEST(EngineAudio, AFixedFrameTimeMixesTheSoundByTheFrames)
{
    TestEngine engine;
    engine.audioStarts = true;
    engine.UseFakePlatform();
    engine.Init();
    engine.SetFixedFrameTime(0.05f);
    const int sample = LoadTone(engine);
    ASSERT_GE(sample, 0);
    const int channel = engine.CreateSoundChannel(sample);
    engine.PlaySoundChannel(channel, 1.0f, false);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(engine.IsSoundChannelPlaying(channel)) << "the device did not play it meanwhile";
    int frames = 0;
    while (engine.IsSoundChannelPlaying(channel) && frames < 200)
    {
        engine.Update();
        ++frames;
    }
    // The tone lasts one second: twenty frames of 50 ms.
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 21);
    engine.ReleaseSoundChannel(channel);
    engine.ReleaseSound(sample);
}
