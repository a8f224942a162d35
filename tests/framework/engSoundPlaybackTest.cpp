// The shipped sounds through the sound objects on the real engine with SDL's dummy audio driver:
// the generated files decode, play and stop, and music streams report their length.
#include "framework/engMusic.h"
#include "framework/engSample.h"
#include "framework/engSound.h"
#include "framework/engSoundManager.h"
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
// Runs in the source tree's content folder, where the engine reads the game's files.
class SoundPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(source) / "content");
        // Made here, not with the fixture: the engine looks at its working folder from the start.
        engine = std::make_unique<Tarnex::Test::TestEngine>();
        engine->audioStarts = true;
        engine->UseFakePlatform();
        engine->Init();
        engSetEngine(engine.get());
    }
    void TearDown() override
    {
        engSetEngine(nullptr);
        engine.reset();
        std::filesystem::current_path(m_previous);
    }

    std::unique_ptr<Tarnex::Test::TestEngine> engine;
    std::filesystem::path m_previous;
};
} // namespace

TEST_F(SoundPlaybackTest, ShippedSoundsPlayThroughTheCatalogue)
{
    ASSERT_FALSE(engine->GetState(ENG_NO_AUDIO)) << "the dummy audio driver starts";
    for (const char* name : {"sounds/click", "Sounds/Chime.ogg"})
    {
        auto sound = engSoundManager::Instance()->LoadSound(std::string(name));
        ASSERT_TRUE(sound->IsLoaded()) << name;
        sound->Play(0.5f);
        EXPECT_TRUE(sound->IsPlaying()) << name;
        EXPECT_FLOAT_EQ(engine->GetSoundChannelVolume(sound->GetChannel()), 0.5f) << name;
        sound->Stop();
        EXPECT_FALSE(sound->IsPlaying()) << name;
        // The catalogue outlives this engine: its sample goes back to it, to be fetched again from
        // whichever engine plays it next.
        sound->GetSample()->Unload();
    }

    auto music = engSoundManager::Instance()->LoadMusic(u"sounds/menu_theme.ogg");
    ASSERT_TRUE(music->IsLoaded());
    EXPECT_NEAR(music->GetLength(), 8.0f, 0.05f);
    music->Play(0.8f, true, 0.0f);
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
}
