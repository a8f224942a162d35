// The sound that follows an object: its name, the play at start, following the object and the
// fade when the object goes.
#include "Source/Game/render/SoundSourceBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "tests/Game/render/SoundTestSupport.h"

#include <gtest/gtest.h>

using soundtest::SoundTest;

namespace
{
// Drives a SoundSourceBehaviour through its GameObject's own calls and checks the SoundInstance it
// holds. Each test loads this catalogue, attaches a source, runs a LateUpdate, then destroys a
// component; the Update after that must leave the behaviour list empty.
constexpr const char* kLoopSounds = R"(
    <sound name="hum" file="sounds/menu_theme.ogg" properties="loop" />
    <sound name="growl" file="sounds/menu_theme.ogg" properties="loop" />
)";

// The tests read the source's instance as soon as this returns, so the zero-length update brings
// the object through its first frame without advancing time.
SoundSourceBehaviour* Attach(GameObject& object, SoundSourceBehaviour* source, const char* params)
{
    // The parameters need one enclosing element to be well-formed XML, and must be set before the
    // source joins the object.
    source->SetConfigText(String(std::string("<root>") + params + "</root>"));
    object.AddComponent(source);
    object.SetAwoken(true);
    object.Update(0.0f);
    return source;
}
} // namespace

// Holding a Ref keeps the instance readable after its component is destroyed. The move to x = 550
// is checked only after LateUpdate.
TEST_F(SoundTest, ASoundSourcePlaysFollowsAndFadesWithItsObject)
{
    // This also ends the quiet time, during which a non-ambient sound like "hum" would be refused.
    Sounds* sounds = UseCatalogue(kLoopSounds);
    GameObject object(String("troll"), true, false);
    object.GetTransform()->SetPosition(vec2f(kCentreX, kCentreY));
    SoundSourceBehaviour* source = Attach(object, new SoundSourceBehaviour(), R"(<sound value="hum"/>)");
    EXPECT_EQ(source->GetSoundName(), "hum");
    Ref<SoundInstance> playing(source->GetInstance());
    ASSERT_TRUE(playing);
    EXPECT_TRUE(sounds->IsLive(playing.Get()));
    EXPECT_EQ(playing->GetPosition(), vec2f(kCentreX, kCentreY));

    object.GetTransform()->SetPosition(vec2f(kCentreX + 50.0f, kCentreY));
    object.LateUpdate(kFrame);
    EXPECT_EQ(playing->GetPosition(), vec2f(kCentreX + 50.0f, kCentreY));

    GameObject::DestroyComponent(source);
    object.Update(kFrame);
    EXPECT_TRUE(object.GetBehaviours().empty());
    EXPECT_EQ(playing->GetState(), SoundInstance::kFadingOut);
}

// With no instance to move or fade, LateUpdate and destruction must still work.
TEST_F(SoundTest, ASoundSourceNamedByCodeIgnoresItsParameterAndAnUnknownNamePlaysNothing)
{
    UseCatalogue(kLoopSounds);
    GameObject object(String("orc"), true, false);
    SoundSourceBehaviour* named = Attach(object, new SoundSourceBehaviour(String("growl")), R"(<sound value="hum"/>)");
    EXPECT_EQ(named->GetSoundName(), "growl");
    ASSERT_TRUE(named->GetInstance());

    GameObject quiet(String("lurker"), true, false);
    SoundSourceBehaviour* unknown = Attach(quiet, new SoundSourceBehaviour(), R"(<sound value="nothing"/>)");
    EXPECT_EQ(unknown->GetInstance(), nullptr);
    quiet.LateUpdate(kFrame);
    GameObject::DestroyComponent(unknown);
    quiet.Update(kFrame);
    EXPECT_TRUE(quiet.GetBehaviours().empty());
}
