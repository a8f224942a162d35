// Speech of creatures and devices: the configured items, what Say starts and ends, the speech
// hint that follows the object, and when the picture cloud is drawn.
#include "Source/Game/creatures/MobSpeech.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/UISpeakerBehaviour.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/CaveOrcLogic.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/Config.h"
#include "framework/engLocal.h"
#include "framework/engTextConv.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The tests feed one speaker a small speech configuration, start utterances with Say or through
// MobSpeech, and let the object's Update run their time down. A text utterance is observed as a
// hint in the shared Helper, a picture utterance as an item queued in layer 98 of Render. The
// speaker keeps the index of its running item and the id of its hint, and both are -1 once the
// utterance has ended. The last test swaps the small configuration for the shipped creature and
// text data.
constexpr const char* kSpeech = R"(<root>
  <offset value="0,-30"/>
  <cloud_image value="gfx/ui/cloud"/>
  <items>
    <text key="dialog" local="OrcHello" duration="2"><v value="OrcGrunt"/></text>
    <text key="dialog" local="Second" duration="9"/>
    <text key="mute" local="" duration="3"/>
    <picture key="want" file="gfx/ui/gold" duration="1.5"/>
    <text key="blink" local="Quick"/>
  </items>
</root>)";

// Sets up one awake object at cell (2, 1) whose speaker is loaded with the small configuration.
// Tests drive time through the object's Update, which passes it on to the speaker.
class SpeechCloudTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Config::Instance()->blocksize = 60;
        // The pointer is not kept, because TearDown reaches the manager through InstanceIfExists.
        new GameObjectManager();
        // The second grid marks cell (4, 2) with H. It is the hidden cell the picture test moves
        // the speaker to, while the speaker starts on an unmarked one.
        Paint({".....", ".....", "....."}, {".....", ".....", "....H"});
        world.SetScreenSize(1920, 1080);
        speaker = new GameObject(String("orc"), true, false);
        speaker->GetTransform()->SetCell(2, 1);
        speaker->SyncSizeToTransform();
        voice = new UISpeakerBehaviour();
        voice->SetConfigText(String(kSpeech));
        speaker->AddComponent(voice);
        speaker->SetAwoken(true);
        // A step of zero seconds lets the woken object run once without using up speaking time.
        speaker->Update(0.0f);
    }
    // The shared instances are released so that state such as the block size of 60 or a changed
    // zoom entry does not reach the next test. The base fixture is torn down last.
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        Helper::ReleaseInstance();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // Looks the hint up again on each call. A Say or an Update can remove the hint, so a pointer
    // from an earlier call must not be used after one.
    const HelpItem* Hint() { return Helper::Instance()->Find(voice->GetHintId()); }

    GameObject* speaker = nullptr;
    UISpeakerBehaviour* voice = nullptr;
};
} // namespace

TEST_F(SpeechCloudTest, ItemsComeFromTheConfiguration)
{
    const std::vector<SpeechItem>& items = voice->GetItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].key, "dialog");
    EXPECT_FALSE(items[0].isImage);
    // The local attribute comes first, followed by the nested v elements, so one item can offer
    // several texts.
    EXPECT_EQ(items[0].values, (std::vector<String>{String("OrcHello"), String("OrcGrunt")}));
    EXPECT_EQ(items[0].duration, 2.0f);
    EXPECT_TRUE(items[2].values.empty()) << "an empty first value is left out";
    EXPECT_TRUE(items[3].isImage);
    EXPECT_EQ(items[3].values, std::vector<String>{String("gfx/ui/gold")});
    // The blink item has no duration attribute, which reads as 0.
    EXPECT_EQ(items[4].duration, 0.0f);
    EXPECT_EQ(voice->GetOffset(), vec2f(0.0f, -30.0f));
}

TEST_F(SpeechCloudTest, ATextUtteranceShowsAHintThatFollowsTheObjectUntilItsTimeRuns)
{
    voice->Say(String("dialog"));
    EXPECT_EQ(voice->GetCurrent(), 0) << "the first item of a key is the one used";
    const HelpItem* hint = Hint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->prefix, "Speech");
    EXPECT_EQ(hint->remaining, 2.0f);
    EXPECT_EQ(hint->positionMode, Helper::kWorldPoint);
    EXPECT_EQ(hint->style, Helper::kStylePop);
    // The starting point is the object's position plus the configured offset (0, -30). Smaller y
    // is higher on the screen.
    const vec2f point(speaker->GetTransform()->GetPosition().x, speaker->GetTransform()->GetPosition().y - 30.0f);
    EXPECT_EQ(hint->target, point);

    speaker->Update(1.0f);
    ASSERT_NE(Hint(), nullptr);
    // The update sets the target anew, 50 units lower than Say did: 30 above the position becomes
    // 20 below it.
    EXPECT_EQ(Hint()->target, vec2f(point.x, point.y + 50.0f));
    // The second step brings the elapsed time to exactly 2, the item's duration, and reaching it
    // is enough to end the utterance and remove its hint.
    speaker->Update(1.0f);
    EXPECT_EQ(voice->GetCurrent(), -1);
    EXPECT_EQ(voice->GetHintId(), -1);
    EXPECT_TRUE(Helper::Instance()->GetHints().empty());
}

TEST_F(SpeechCloudTest, SayEndsTheCurrentUtteranceFirst)
{
    const struct
    {
        const char* what;
        const char* key;
        // The index of the item expected to run after the second Say, or -1 when that Say must
        // leave the speaker silent.
        int32_t current;
    } cases[] = {
        {"a key no item has", "nothing", -1},
        {"an item without values", "mute", -1},
        {"another item", "blink", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        voice->Say(String("dialog"));
        ASSERT_EQ(Helper::Instance()->GetHints().size(), 1u);
        voice->Say(String(c.key));
        EXPECT_EQ(voice->GetCurrent(), c.current);
        // A count of 1 for the blink case shows that the dialog hint was removed and not merely
        // joined by a second one.
        EXPECT_EQ(Helper::Instance()->GetHints().size(), c.current == -1 ? 0u : 1u);
        // An unknown key silences the speaker, so each case starts without a hint from the one
        // before.
        voice->Say(String("nothing"));
    }
    // An item of duration 0 ends at the first update.
    voice->Say(String("blink"));
    speaker->Update(0.0f);
    EXPECT_EQ(voice->GetCurrent(), -1);
}

TEST_F(SpeechCloudTest, APictureCloudIsDrawnOnlyWhereDetailsShowYetItsTimeRuns)
{
    engine.AddPicture(u"gfx/ui/gold", 60, 40);
    engine.AddPicture(u"gfx/ui/cloud", 100, 80);
    // The configuration names pictures without an extension, while the engine's list of existing
    // files holds them with .png.
    engine.existing.insert(u"gfx/ui/gold.png");
    engine.existing.insert(u"gfx/ui/cloud.png");
    voice->Say(String("want"));
    EXPECT_EQ(voice->GetCurrent(), 3);
    ASSERT_NE(voice->GetIconImage(), nullptr);
    ASSERT_NE(voice->GetCloudImage(), nullptr);
    EXPECT_TRUE(Helper::Instance()->GetHints().empty());
    voice->Render();
    EXPECT_EQ(Render::Instance()->GetItems(98).size(), 1u);
    // The cloud, 50 units wide in its picture's proportions, lit by the world at the speaker's
    // point; then the picture, 30 units wide, 5 units above the point.
    RecordingRenderEngine recorder;
    // The recorder needs the same pictures and files as the fixture's engine, since it stands in
    // for it while the layer is drawn.
    recorder.pictures = engine.pictures;
    recorder.existing = engine.existing;
    engSetEngine(&recorder);
    Render::Instance()->DrawLayers(0, 98, nullptr);
    // The fixture's engine is put back before the next ASSERT can leave the test, because the
    // recorder is a local that dies with the test body.
    engSetEngine(&engine);
    std::vector<std::string> draws;
    for (const std::string& call : recorder.calls)
        if (call.rfind("SetColor", 0) != 0)
            draws.push_back(call);
    ASSERT_EQ(draws.size(), 2u);
    const vec2f p(speaker->GetTransform()->GetPosition().x + world.GetCameraOffset().x,
                  speaker->GetTransform()->GetPosition().y - 30.0f + world.GetCameraOffset().y);
    char cloud[96];
    // The 100 by 80 cloud shrinks to 50 by 40, so its corner lies 25 left of and 20 above the
    // point. Only the start of the call is compared, and the trailing space keeps a longer number
    // from matching.
    std::snprintf(cloud, sizeof cloud, "DrawQuadTextured 1 %.7g %.7g ", double(p.x - 25.0f), double(p.y - 20.0f));
    EXPECT_EQ(draws[0].rfind(cloud, 0), 0u) << draws[0];
    char icon[96];
    // The picture is 60 wide and drawn 30 wide, which gives the scale of 0.5 on both axes.
    std::snprintf(icon, sizeof icon, "DrawImageRotated 2 %.7g %.7g 0 0.5 0.5 0", double(p.x), double(p.y - 5.0f));
    EXPECT_EQ(draws[1], icon);

    // Zoomed out so far that details are hidden: nothing drawn, but the time runs on.
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.3f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    voice->Render();
    // An empty layer here also relies on DrawLayers having taken out the item queued by the first
    // Render.
    EXPECT_TRUE(Render::Instance()->GetItems(98).empty());
    speaker->Update(1.0f);
    // 1.0 and 0.5 add up to the item's 1.5 seconds, so the utterance ends although its last Render
    // queued nothing.
    speaker->Update(0.5f);
    EXPECT_EQ(voice->GetCurrent(), -1);

    // On a hidden cell nothing is drawn either.
    Scale::Instance()->SetIndex(0);
    speaker->GetTransform()->SetCell(4, 2);
    speaker->SyncSizeToTransform();
    voice->Say(String("want"));
    voice->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(98).empty());
}

TEST_F(SpeechCloudTest, ACreaturesWordsReachItsSpeakerOnlyWhileItIsSilent)
{
    EXPECT_TRUE(MobSpeech::SayIfSilent(*speaker, String("dialog")));
    EXPECT_EQ(voice->GetCurrent(), 0);
    speaker->Update(1.0f);
    EXPECT_FALSE(MobSpeech::SayIfSilent(*speaker, String("want"))) << "speaking: the utterance runs on";
    EXPECT_EQ(voice->GetCurrent(), 0);
    // The elapsed time still stands at 1.0, so the refused call did not restart the utterance. One
    // more second therefore ends it.
    EXPECT_FLOAT_EQ(voice->GetElapsed(), 1.0f);
    speaker->Update(1.0f);
    EXPECT_EQ(voice->GetCurrent(), -1);
    EXPECT_TRUE(MobSpeech::SayIfSilent(*speaker, String("want")));
    EXPECT_EQ(voice->GetCurrent(), 3);

    // This object gets no speaker component, so the result is false even though nothing is being
    // said.
    GameObject mute(String("mute"), true, false);
    EXPECT_FALSE(MobSpeech::SayIfSilent(mute, String("dialog"))) << "no speaker";
}

namespace
{
// Reads a shipped file whole, from the folder in QM_SOURCE_DIR or else the current one. A file
// that cannot be opened gives an empty string, which then fails the caller's check on Parse.
std::string ShippedFile(const std::string& relative)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/content/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// The shipped cave orc carries a speaker whose "dialog" lines, the key its talk says, are texts the
// game's English texts hold; made as the creature's definition makes its behaviours, it shows one
// of them when it speaks.
TEST_F(SpeechCloudTest, TheShippedCaveOrcSpeaksOneOfItsOwnLinesWhenItTalks)
{
    TiXmlDocument creatures;
    ASSERT_TRUE(creatures.Parse(ShippedFile("data/creatures.xml").c_str()));
    const TiXmlElement* behaviours = nullptr;
    for (const TiXmlElement* creature = creatures.RootElement()->FirstChildElement("creature"); creature;
         creature = creature->NextSiblingElement("creature"))
        if (creature->Attribute("name") && std::string(creature->Attribute("name")) == "cave_orc")
            behaviours = creature->FirstChildElement("behaviours");
    ASSERT_NE(behaviours, nullptr);

    GameObject* orc = new GameObject(String("cave_orc"), true, false);
    orc->GetTransform()->SetCell(1, 1);
    orc->SyncSizeToTransform();
    BehaviourSetDesc list;
    list.Load(behaviours);
    // The behaviours are made from the shipped definition, so the speaker found below exists only
    // if that definition lists one.
    list.InstantiateOn(orc, true);
    orc->SetAwoken(true);
    orc->Update(0.0f);
    auto* orcVoice = orc->GetComponent<UISpeakerBehaviour>();
    ASSERT_NE(orcVoice, nullptr) << "the orc has a speaker";

    std::vector<String> lines;
    // Collects the values of every item with the dialog key, though Say uses only the first such
    // item.
    for (const SpeechItem& item : orcVoice->GetItems())
        if (item.key == CaveOrcLogic::kDialogKey)
            lines.insert(lines.end(), item.values.begin(), item.values.end());
    ASSERT_GE(lines.size(), 2u);
    TiXmlDocument texts;
    ASSERT_TRUE(texts.Parse(ShippedFile("data/local.xml").c_str()));
    std::vector<String> shown;
    for (const String& line : lines)
    {
        // Each line is a key, and the text file holds its text in an element of that name.
        const TiXmlElement* text = texts.RootElement()->FirstChildElement(line.c_str());
        ASSERT_NE(text, nullptr) << line.c_str() << " is a text of the game";
        ASSERT_NE(text->GetText(), nullptr);
        // The text is registered under its key so that the hint can show it. The same text goes
        // into the list the hint is compared with.
        engLocal::Instance()->SetText(std::string(line.c_str()), engTextConv::Instance()->ToWide(text->GetText()));
        shown.push_back(String(text->GetText()));
    }

    ASSERT_TRUE(MobSpeech::SayIfSilent(*orc, String(CaveOrcLogic::kDialogKey)));
    const HelpItem* hint = Helper::Instance()->Find(orcVoice->GetHintId());
    ASSERT_NE(hint, nullptr);
    // Any of the collected texts is accepted, so the test does not depend on which line the
    // speaker picks.
    EXPECT_NE(std::find(shown.begin(), shown.end(), hint->text), shown.end()) << hint->text.c_str();
    EXPECT_LT(hint->target.y, orc->GetTransform()->GetPosition().y) << "above the orc";
    EXPECT_FALSE(MobSpeech::SayIfSilent(*orc, String(CaveOrcLogic::kDialogKey))) << "still speaking";
}
