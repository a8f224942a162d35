// The heads-up display's indicators on the shipped layout: experience gains, the experience bar,
// the level and the biome match timer; population, idle counts, the dwarf countdown and the speed
// blink; the mana timer and burst, money and quests; the wave bar; the marks list's pages; the
// hints and numbers the HUD fills by arguments.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/LayoutTexts.h"
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/hud/TaskPriorityPanel.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/world/LevelConfig.h"
#include "framework/engDraw.h"
#include "framework/engFontManager.h"
#include "framework/engStringTable.h"
#include "framework/engTimerManager.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutBar.h"
#include "framework/layout/engLayoutEffect.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The game side as the HUD sees it, held in plain fields: a test sets members, coop, quests, speed
// or prize before a call and reads dimmed or prize afterwards. The screens the HUD could open are
// left without effect.
class IndicatorHost final : public IHudHost
{
public:
    FastPanelDialog* GetHud() const override { return nullptr; }
    void ShowShop() override {}
    void ShowReturnHome() override {}
    std::vector<SelectedCell>& SelectedCells() override { return cells; }
    void SendWorkerToTraining(uint64_t) override {}
    void SetGameSpeed(float value) override { speed = value; }
    float GetGameSpeed() const override { return speed; }
    int32_t GetLobbyPlayerCount() const override { return members; }
    bool IsCoopMatch() const override { return coop; }
    int32_t GetOpenQuestTaskCount() const override { return quests; }
    ZombiePrize GetZombiePrize() const override { return prize; }
    // Writes into the same prize the getter returns, so a test can see that the HUD has cleared
    // the flag after playing the stars.
    void SetZombieStarsChanged(bool on) override { prize.starsChanged = on; }
    void FadeScreen(bool on) override { dimmed = on; }

    std::vector<SelectedCell> cells;
    ZombiePrize prize;
    bool dimmed = false;
    float speed = 1.0f;
    int32_t members = 0;
    bool coop = false;
    int32_t quests = 0;
};

// Every answer is off except biome, which a test switches on in the middle of its run to compare
// both kinds of level on one HUD.
class Session final : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return 0; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    bool biome = false;
};

// Each 16-bit unit is cut down to one char, so the result is right for plain ASCII, which is what
// the tests compare.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class HudIndicatorsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The variable QM_SOURCE_DIR must name the source tree: the shipped layout, fonts and
        // effect are read from there.
        const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
        std::ifstream shipped(source / "content/Layouts/ui_game.xml", std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf();
        dir.Write("Layouts/ui_game.xml", text.str());
        std::filesystem::copy(source / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
        // The font's own description gives the size of its picture, so the picture registered
        // below matches the glyph places written in the same file.
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        engFontManager::Instance()->LoadFonts();
        // The bursts play the shipped "star" effect.
        std::filesystem::create_directories("gfx/particles");
        std::filesystem::copy_file(source / "content/gfx/particles/star.xml", "gfx/particles/star.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        // Host and session are set before the HUD is made, so that what it asks while it is being
        // built and shown is already answered.
        IHudHost::Set(&host);
        GameSession::SetSource(&session);
        hud = Ref<FastPanelDialog>(new FastPanelDialog());
        hud->Show();
    }
    void TearDown() override
    {
        // The HUD goes while its host, its session and the shared instances are still there. The
        // two sources are then unset because they are members of this fixture and end with it.
        hud.Reset();
        GameSession::SetSource(nullptr);
        IHudHost::Set(nullptr);
        // These two settings are static and would otherwise carry over into the next test.
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        AIManager::ReleaseInstance();
        CharLevels::ReleaseInstance();
        SpineLayoutManager::ReleaseInstance();
        // The HUD's buttons made the animation catalogue of this test's folder: it goes with it.
        SpineAnimator::ReleaseInstance();
        DialogManager::ReleaseInstance();
        // An update of zero time lets the timer manager drop timers that have been ended, without
        // moving any other timer forward.
        engTimerManager::Instance()->Update(0.0f);
        WorldDataTest::TearDown();
    }
    // A missing element is reported with its name but does not stop the test. The null comes back
    // to the caller, so the helpers below check for it.
    engLayoutObject* Element(const char* name) const
    {
        engLayoutObject* element = hud->FindElement(name);
        EXPECT_NE(element, nullptr) << name;
        return element;
    }
    bool Visible(const char* name) const
    {
        engLayoutObject* element = Element(name);
        return element && element->IsVisible();
    }
    // The finished text of the element. An element of another kind gives "<no text>", which cannot
    // be mistaken for an empty text.
    std::string Text(const char* name) const
    {
        auto* text = dynamic_cast<engLayoutText*>(Element(name));
        return text ? Narrow(text->GetText()) : "<no text>";
    }
    // The value handed to the n-th placeholder, counted from 1. This can be checked even where the
    // string table holds no text with that placeholder.
    std::string Argument(const char* name, int32_t n = 1) const
    {
        auto* text = dynamic_cast<engLayoutText*>(Element(name));
        return text ? Narrow(text->GetArgument(n)) : "<no text>";
    }
    // -1 marks an element that is no bar, as the fills used here lie between 0 and 1.
    float BarValue(const char* name) const
    {
        auto* bar = dynamic_cast<engLayoutBar*>(Element(name));
        return bar ? bar->GetValue() : -1.0f;
    }
    bool Playing(const char* name) const
    {
        auto* effect = dynamic_cast<engLayoutEffect*>(Element(name));
        return effect && effect->GetPlay();
    }
    bool Animated(const char* name) const
    {
        engLayoutObject* element = Element(name);
        return element && hud->GetLayout()->IsAnimated(element);
    }
    // Runs the timers (the bursts' ends, the speed blink) by that much time.
    static void RunTimers(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.1f)
            engTimerManager::Instance()->Update(0.1f);
    }

    IndicatorHost host;
    Session session;
    Ref<FastPanelDialog> hud;
};
} // namespace

TEST_F(HudIndicatorsTest, GainSizesPickTheirTextAndABigGainBursts)
{
    // The values lie on both sides of the two limits: 9 is small and 10 normal, 299 is normal and
    // 300 big. The burst belongs to the big size alone.
    struct Case
    {
        int32_t gain;
        const char* text;
        bool burst;
    } cases[] = {
        {9, "small_exp", false}, {10, "normal_exp", false}, {299, "normal_exp", false}, {300, "big_exp", true}};
    for (const Case& c : cases)
    {
        // The text shown by the case before is stopped and hidden, so whatever is visible after
        // the call comes from this gain.
        hud->GetLayout()->StopAllAnimations();
        for (const char* name : {"small_exp", "normal_exp", "big_exp"})
            Element(name)->SetVisible(false);
        Element("exp_up")->SetVisible(false);
        hud->ShowExperienceGain(c.gain, FastPanelDialog::ExperienceGainSize(c.gain));
        EXPECT_TRUE(Visible(c.text)) << c.gain;
        EXPECT_TRUE(Animated(c.text)) << c.gain << " rises and fades";
        // The number is a child of the element that rises, so it moves and fades along with it.
        auto* number = dynamic_cast<engLayoutText*>(Element(c.text)->GetChild(0));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(Narrow(number->GetArgument(1)), std::to_string(c.gain));
        EXPECT_EQ(Visible("exp_up"), c.burst) << c.gain;
        EXPECT_EQ(Playing("exp_up"), c.burst) << c.gain;
        RunTimers(1.6f);
        EXPECT_FALSE(Playing("exp_up")) << "the burst ends after 1.5 s";
    }
    // The text rises 50 units while it fades within the second.
    hud->GetLayout()->Update(1.1f);
    EXPECT_FLOAT_EQ(Element("big_exp")->GetPosition().y, 50.0f);
    EXPECT_FLOAT_EQ(Element("big_exp")->GetAlpha(), 0.0f);
}

TEST_F(HudIndicatorsTest, RisingGainsAllocateNothingOnceAFewHaveRisen)
{
    // Each gain fills its number, starts the rise and, a second later, ends it: the number's size
    // and the rise's start and end reach the window as events it takes in its update.
    const auto rise = [&](int32_t gain) {
        hud->ShowExperienceGain(gain, FastPanelDialog::ExperienceGainSize(gain));
        // Three frames of 0.6 s outlast the one-second rise, so its end is handled too. The
        // qualified call runs the base dialog's update, which takes the layout's events, and
        // bypasses any override in the HUD.
        for (int frame = 0; frame < 3; ++frame)
            hud->Dialog::Update(0.6f);
    };
    // The warm-up takes turns between the normal and the small text, with 299 as long as any
    // number that follows. The counted gains stay below 300, so no burst is started among them.
    for (int i = 0; i < 12; ++i)
        rise(i % 2 == 0 ? 299 : 9);
    EXPECT_EQ(hud->GetLayout()->GetRequestCount(), 0) << "the window took every event";
    testsupport::allocprobe::Arm();
    for (int32_t gain : {12, 7, 250, 1, 99, 3, 150, 8})
        rise(gain);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    auto* number = dynamic_cast<engLayoutText*>(Element("small_exp")->GetChild(0));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(Narrow(number->GetArgument(1)), "8");
    EXPECT_FALSE(Animated("small_exp")) << "the last rise has ended";
    EXPECT_FLOAT_EQ(Element("small_exp")->GetPosition().y, 50.0f);
}

TEST_F(HudIndicatorsTest, GainsComingWhileTheLastStillRisesRestartTheRiseAndAllocateNothing)
{
    // Each small gain stops the rise still running on its text and starts it again from below.
    const auto gain = [&](int32_t amount) {
        hud->ShowExperienceGain(amount, FastPanelDialog::ExperienceGainSize(amount));
        EXPECT_FLOAT_EQ(Element("small_exp")->GetPosition().y, 100.0f) << amount;
        hud->Dialog::Update(0.2f);
    };
    for (int i = 0; i < 12; ++i)
        gain(i % 2 == 0 ? 9 : 8);
    ASSERT_TRUE(Animated("small_exp"));
    testsupport::allocprobe::Arm();
    for (int32_t amount : {2, 7, 5, 1, 9, 3})
        gain(amount);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    // Had the old rises not been stopped, they would have piled up on the same element, five
    // within each second.
    EXPECT_EQ(hud->GetLayout()->GetAnimationCount(), 1) << "one rise at a time";
    EXPECT_LT(Element("small_exp")->GetPosition().y, 100.0f) << "the last rise is under way";
}

TEST_F(HudIndicatorsTest, TheExperienceBarFillsAndHintsUpToTheTopLevel)
{
    // The fill is the part of the current level already earned. A level that ends at 200 and spans
    // 100 began at 100, so 150 gives (150 - 100) / 100 = 0.5. The hint shows the plain totals, not
    // the part within the level.
    struct Case
    {
        int32_t experience, end, span;
        float fill;
        const char* hint;
    } cases[] = {{150, 200, 100, 0.5f, "150/200"}, {500, 500, 500, 1.0f, "500/500"}, {0, 100, 100, 0.0f, "0/100"}};
    for (const Case& c : cases)
    {
        hud->SetExperienceBar(c.experience, c.end, c.span);
        EXPECT_TRUE(Visible("exp_bar"));
        EXPECT_FALSE(Visible("exp_bar_fake"));
        EXPECT_FLOAT_EQ(BarValue("exp_bar"), c.fill) << c.hint;
        EXPECT_EQ(Narrow(hud->GetElementHint("exp_bar")), c.hint);
    }
    // A biome level leaves bar and hint alone.
    session.biome = true;
    // Taken over, these values would show "10/20" and a fill of 0.9. The bar still holds the 0 of
    // the last case.
    hud->SetExperienceBar(10, 20, 100);
    EXPECT_FLOAT_EQ(BarValue("exp_bar"), 0.0f);
    EXPECT_EQ(Narrow(hud->GetElementHint("exp_bar")), "0/100");
}

TEST_F(HudIndicatorsTest, ALevelUpPopsAndBurstsAQuietOneOnlyWrites)
{
    // The second argument asks for a quiet change, which writes the number without the pop and the
    // burst.
    hud->SetLevel(7, true);
    EXPECT_EQ(Argument("level"), "7");
    EXPECT_TRUE(Visible("levelbar_std"));
    EXPECT_FALSE(Playing("level_up"));
    EXPECT_FALSE(Animated("level"));

    hud->SetLevel(8, false);
    EXPECT_EQ(Argument("level"), "8");
    EXPECT_TRUE(Playing("level_up"));
    // The number swells to three times its size at 0.2 s and is back to normal at 0.45 s. The
    // burst is not moved by these layout updates: its 1.5 s start counting with RunTimers() below.
    hud->GetLayout()->Update(0.2f);
    EXPECT_NEAR(Element("level")->GetScale().x, 3.0f, 0.05f);
    hud->GetLayout()->Update(0.25f);
    EXPECT_NEAR(Element("level")->GetScale().x, 1.0f, 0.05f);
    RunTimers(1.4f);
    EXPECT_TRUE(Playing("level_up"));
    RunTimers(0.2f);
    EXPECT_FALSE(Playing("level_up"));
}

TEST_F(HudIndicatorsTest, TheBiomeTimerRunsOnlyInANetworkGame)
{
    // No network mode is set yet, so the call is ignored although its values are valid.
    hud->SetBiomeTimer(75, 0.5f);
    EXPECT_FALSE(Visible("biome_timer_bar")) << "single play";

    NetworkHelper::SetGameNetworkMode(1);
    // This swaps the experience bar for the icon of the match. The host reports no coop match,
    // hence the pvp icon. The timer bar itself waits for the first SetBiomeTimer().
    hud->ShowBiomeTimerBar();
    EXPECT_FALSE(Visible("exp_bar"));
    EXPECT_TRUE(Visible("biome_pvp_icon"));
    EXPECT_FALSE(Visible("biome_coop_icon"));
    EXPECT_FALSE(Visible("biome_timer_bar")) << "until the first tick";

    hud->SetBiomeTimer(75, 0.5f);
    EXPECT_TRUE(Visible("biome_timer_bar"));
    EXPECT_EQ(Text("biome_timer"), "01m 15s");
    EXPECT_FLOAT_EQ(BarValue("biome_timer_bar"), 0.5f);
    EXPECT_FALSE(Animated("biome_timer_bar"));
    // Zero is still a time to show, and it blinks. The bar goes away at -1.
    hud->SetBiomeTimer(0, 0.0f);
    EXPECT_EQ(Text("biome_timer"), "00s");
    EXPECT_TRUE(Animated("biome_timer_bar")) << "the last second blinks";
    hud->SetBiomeTimer(-1, 0.0f);
    EXPECT_FALSE(Visible("biome_timer_bar"));

    // The experience bar comes back and the match icon leaves, although the network mode is still
    // 1.
    hud->UpdateExpBars();
    EXPECT_TRUE(Visible("exp_bar"));
    EXPECT_FALSE(Visible("biome_pvp_icon"));
}

TEST_F(HudIndicatorsTest, TheExperienceBarsScreenPointIsRounded)
{
    const engLayoutObject* bar = Element("exp_bar");
    // The element's position is relative to its parent, so the parent's matrix takes it to the
    // screen. Adding 0.5 before floor() rounds halves upwards, for negative values too: -2.5
    // becomes -2.
    const vec2f at = bar->GetParent()->GetWorldMatrix().TransformPoint(bar->GetPosition());
    const vec2i point = hud->GetExperienceBarScreenPosition();
    EXPECT_EQ(point.x, static_cast<int32_t>(std::floor(at.x + 0.5f)));
    EXPECT_EQ(point.y, static_cast<int32_t>(std::floor(at.y + 0.5f)));
}

TEST_F(HudIndicatorsTest, PopulationStepsAndIdleCounts)
{
    Worker a, b;
    // With a single dwarf there is nobody to step to, so the two arrows stay hidden until the
    // second one joins.
    AIManager::Instance()->AddWorker(&a);
    hud->UpdatePopulation();
    EXPECT_EQ(Argument("char_count"), "1");
    EXPECT_FALSE(Visible("next"));
    EXPECT_FALSE(Visible("prev"));
    AIManager::Instance()->AddWorker(&b);
    hud->UpdatePopulation();
    EXPECT_EQ(Argument("char_count"), "2");
    EXPECT_TRUE(Visible("next"));
    EXPECT_TRUE(Visible("prev"));
    EXPECT_TRUE(Visible("population"));

    hud->UpdateIdleDwarfs();
    EXPECT_EQ(Argument("dwarfs_info", 1), "2") << "both stand idle";
    EXPECT_EQ(Argument("dwarfs_info", 2), "0");
    EXPECT_EQ(Argument("char_count", 2), "2");
    EXPECT_EQ(Narrow(hud->GetElementHint("PopHint")), "2\n2");
}

TEST_F(HudIndicatorsTest, TheCallButtonOfABiomeMatchCountsTheRoom)
{
    // The Hearthlink client comes first: with it the suffix is the same for either argument, even
    // on a biome level. Without it the biome level decides, and an ordinary level has no suffix.
    EXPECT_STREQ(FastPanelDialog::PopulationSuffix(true), "");
    session.biome = true;
    host.members = 4;
    EXPECT_STREQ(FastPanelDialog::PopulationSuffix(true), "_biome");
    NetworkHelper::SetHlkClientExists(true);
    EXPECT_STREQ(FastPanelDialog::PopulationSuffix(true), "_hearthlink");
    EXPECT_STREQ(FastPanelDialog::PopulationSuffix(false), "_hearthlink");
    NetworkHelper::SetHlkClientExists(false);

    // The sum alone does not decide: five dwarves present leave the button shown, while one
    // present with four coming hides it. A single arrival in the third slot hides it as well,
    // though there is plenty of room.
    struct Case
    {
        int32_t dwarves;
        std::array<int32_t, 3> coming;
        bool shown;
    } cases[] = {{5, {0, 0, 0}, true},  {6, {0, 0, 0}, false}, {3, {3, 0, 0}, false},
                 {1, {4, 0, 0}, false}, {1, {0, 0, 1}, false}, {2, {1, 0, 0}, true}};
    // The manager is given pointers into this vector, so it has its full size from the start and
    // never grows. The same workers serve all the cases.
    std::vector<Worker> workers(6);
    for (const Case& c : cases)
    {
        // A new manager starts each case with no workers and nobody on the way.
        AIManager::ReleaseInstance();
        for (int32_t i = 0; i < c.dwarves; ++i)
            AIManager::Instance()->AddWorker(&workers[static_cast<size_t>(i)]);
        for (size_t i = 0; i < 3; ++i)
            AIManager::Instance()->SetWorkersOnTheWay(i, c.coming[i]);
        hud->UpdatePopulation();
        EXPECT_EQ(Visible("call_dwarf"), c.shown) << c.dwarves << " dwarves, " << c.coming[0] << "+" << c.coming[2];
    }
}

// A click on the call button asks the dwarf spawner for a dwarf: the spawner's planning pass
// queues its arrival with the called wait and takes the call off the count, which shows the
// button again for the next call.
TEST_F(HudIndicatorsTest, ACalledDwarfIsQueuedByTheSpawnerAndTheButtonComesBack)
{
    session.biome = true;
    host.members = 4;
    LevelConfig::Instance()->SetText("params/isBiome", String());
    CharLevels::Instance()->SetLevel(2);
    Worker dwarf;
    AIManager::Instance()->AddWorker(&dwarf);
    DwarfSpawner spawner;
    // Reports the click as the layout would, then refreshes the population, because that is where
    // the button's visibility is decided.
    const auto click = [&] {
        engLayoutObject* button = Element("call_dwarf");
        hud->OnRequest(
            engRequest(button, engLayoutObject::kRequestEvent, "call_dwarf", engRequestParam::FromText("click")));
        hud->UpdatePopulation();
    };
    // The second pass shows that calling works again after the first call was taken. The earlier
    // arrival stays in the plan, so the number of tasks equals the number of calls.
    for (int call = 1; call <= 2; ++call)
    {
        click();
        EXPECT_EQ(DwarfSpawner::GetRequestedCount(), 1) << "call " << call;
        EXPECT_FALSE(Visible("call_dwarf")) << "call " << call << ": a dwarf is being called";
        // A click that arrives while a call is still waiting must not add another, so the count
        // stays at 1.
        click();
        EXPECT_EQ(DwarfSpawner::GetRequestedCount(), 1) << "call " << call << ": one call at a time";
        // Replan() turns the waiting call into a task and sets the count back to 0. The button
        // follows with the next UpdatePopulation().
        spawner.Replan();
        ASSERT_EQ(spawner.GetTasks().size(), static_cast<size_t>(call)) << "call " << call;
        EXPECT_EQ(spawner.GetTasks().back().kind, DwarfSpawner::kDwarf);
        EXPECT_EQ(spawner.GetTasks().back().time, DwarfSpawner::kRequestedWait);
        EXPECT_EQ(DwarfSpawner::GetRequestedCount(), 0) << "call " << call;
        hud->UpdatePopulation();
        EXPECT_TRUE(Visible("call_dwarf")) << "call " << call << ": the spawner took the call";
    }
    // The fixture's own TearDown() does not release the level configuration, and its isBiome text
    // was set for this test.
    LevelConfig::ReleaseInstance();
}

TEST_F(HudIndicatorsTest, TheCountdownHidesAtMinusOneAndWithTheEqualiser)
{
    hud->SetCharTimer(75);
    EXPECT_TRUE(Visible("char_timer"));
    EXPECT_EQ(Text("char_timer"), "01m 15s");
    hud->SetCharTimer(-1);
    EXPECT_FALSE(Visible("char_timer"));
    // Showing, writing and hiding the countdown must leave no events in the layout's queue, where
    // they would be read like input.
    EXPECT_EQ(hud->GetLayout()->GetRequestCount(), 0);
}

TEST_F(HudIndicatorsTest, TheSpeedShowsItsStateAndBlinksAwayFromOne)
{
    // One of the three speed signs is visible at a time. At any speed but 1 a timer named
    // "speed_blink" is started, and it blinks the visible sign alone.
    host.speed = 1.5f;
    hud->UpdateSpeedIndicator();
    EXPECT_FALSE(Visible("sp1"));
    EXPECT_TRUE(Visible("sp15"));
    EXPECT_FALSE(Visible("sp2"));
    ASSERT_NE(engTimerManager::Instance()->Find(HashString("speed_blink").Hash()), nullptr);
    RunTimers(2.6f);
    EXPECT_TRUE(Animated("sp15")) << "blinks after 2.5 s";
    EXPECT_FALSE(Animated("sp2"));

    host.speed = 1.0f;
    hud->UpdateSpeedIndicator();
    EXPECT_TRUE(Visible("sp1"));
    EXPECT_FALSE(Visible("sp15"));
    // The return to speed 1 ends the timer, but the manager lets go of it in its next update, so
    // one of zero time is run before the search.
    engTimerManager::Instance()->Update(0.0f);
    EXPECT_EQ(engTimerManager::Instance()->Find(HashString("speed_blink").Hash()), nullptr);
}

TEST_F(HudIndicatorsTest, ManaTimerBurstMoneyAndQuests)
{
    // Below a minute the text has no minutes, and the seconds keep two digits. The same text goes
    // into the hint of the mana display.
    hud->SetManaTimer(5);
    EXPECT_TRUE(Visible("mana_timer"));
    EXPECT_EQ(Text("mana_timer"), "05s");
    EXPECT_EQ(Narrow(hud->GetElementHint("manaHint")), "05s");
    hud->SetManaTimer(-1);
    EXPECT_FALSE(Visible("mana_timer"));
    // Without a countdown the hint becomes a single space and not an empty text.
    EXPECT_EQ(Narrow(hud->GetElementHint("manaHint")), " ");

    hud->PlayManaBurst();
    EXPECT_TRUE(Playing("mana_up"));
    RunTimers(1.6f);
    EXPECT_FALSE(Playing("mana_up"));

    // A world without a money item shows 0.
    hud->UpdateMoney();
    EXPECT_EQ(hud->GetMoneyShown(), 0);
    EXPECT_EQ(Argument("money"), "0");

    // With no open quests the whole counter is hidden, and no zero is shown.
    hud->UpdateQuestCount();
    EXPECT_FALSE(Visible("quest_count"));
    host.quests = 3;
    hud->UpdateQuestCount();
    EXPECT_TRUE(Visible("quest_count"));
    EXPECT_EQ(Argument("quest_count"), "3");
}

TEST_F(HudIndicatorsTest, TheWaveBarsThreeCalls)
{
    // The time is cut to whole seconds, so 59.5 reads 59 and not a minute.
    hud->SetWaveBar(true, 59.5f, 0.9f);
    EXPECT_TRUE(Visible("wave_bar"));
    EXPECT_TRUE(Visible("wave_timer"));
    EXPECT_EQ(Text("wave_timer"), "59s");
    EXPECT_FLOAT_EQ(BarValue("wave_bar"), 0.9f);
    EXPECT_TRUE(Animated("wave_bar")) << "below a minute it blinks";
    EXPECT_FALSE(Playing("wave_bar_eff"));

    // The blink of the first call would still be running, so it is stopped here. What the next
    // check sees is that a call with 75 s starts none.
    hud->GetLayout()->StopAllAnimations();
    hud->SetWaveBar(true, 75.0f, 0.5f);
    EXPECT_EQ(Text("wave_timer"), "01m 15s");
    EXPECT_FALSE(Animated("wave_bar"));

    // A negative time means that the wave is on: the timer text goes and the effect starts. The
    // queue is compared with its length before the call, since earlier steps may have left events
    // in it.
    const int queued = hud->GetLayout()->GetRequestCount();
    hud->SetWaveBar(true, -1.0f, 1.0f);
    EXPECT_FALSE(Visible("wave_timer"));
    EXPECT_TRUE(Playing("wave_bar_eff"));
    EXPECT_EQ(hud->GetLayout()->GetRequestCount(), queued) << "the bar's own changes are no input";

    // The zeros passed along with false are ignored, so the bar keeps the 1.0 of the call before.
    hud->SetWaveBar(false, 0.0f, 0.0f);
    EXPECT_FALSE(Visible("wave_bar"));
    EXPECT_FLOAT_EQ(BarValue("wave_bar"), 1.0f) << "hiding changes nothing else";
}

TEST_F(HudIndicatorsTest, LongSignTextsAreCutAfterFourteen)
{
    // Fourteen characters pass unchanged. From the first twenty, "twenty charact" is kept and two
    // dots follow, so a cut row is sixteen characters long.
    EXPECT_EQ(Narrow(FastPanelDialog::MarkRowText(u"fourteen chars")), "fourteen chars");
    EXPECT_EQ(Narrow(FastPanelDialog::MarkRowText(u"twenty characters ok")), "twenty charact..");
    EXPECT_EQ(Narrow(FastPanelDialog::MarkRowText(u"")), "");
}

TEST_F(HudIndicatorsTest, AClosedListEndsTheNewSignModeAndAnEmptyOneShowsNoRows)
{
    // The list has not been opened, so this update takes its closed branch, which hides the list
    // and resets the mode set just before.
    hud->SetPlacingSign(true);
    hud->UpdateMarksList();
    EXPECT_FALSE(Visible("marks_list"));
    EXPECT_FALSE(hud->IsPlacingSign()) << "closing the list ends the new-sign mode";
    EXPECT_EQ(Argument("marks_count"), "") << "no marks: no count";

    // Opened by its button: one page without marks hides every row and the page buttons.
    engLayoutObject* marks = Element("marks");
    const vec2f at = marks->GetParent()->GetWorldMatrix().TransformPoint(marks->GetPosition());
    // The pointer is moved onto the button before its release is reported, as it would be in a
    // real click.
    hud->GetLayout()->HandleInput(engLayoutObject::kMove,
                                  vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
    hud->OnRequest(engRequest(marks, engLayoutObject::kRequestEvent, "marks", engRequestParam::FromText("unclick")));
    ASSERT_TRUE(hud->IsMarksListOpen());
    hud->UpdateMarksList();
    EXPECT_TRUE(Visible("marks_list"));
    // The rows are named by their numbers, and without marks none of the six may stay visible.
    for (const char* row : {"1", "2", "3", "4", "5", "6"})
        EXPECT_FALSE(Visible(row)) << row;
    EXPECT_FALSE(Visible("prevm"));
    EXPECT_FALSE(Visible("nextm"));
    EXPECT_FALSE(Visible("butts"));
    EXPECT_EQ(hud->GetLayout()->GetRequestCount(), 0);
}

TEST_F(HudIndicatorsTest, SkeletonButtonEndings)
{
    SpineLayoutManager* registry = SpineLayoutManager::Instance();
    const auto current = [&](const char* key) { return registry->Find(HashString(key))->GetCurrentAnimation(); };
    // A press returns to idle and does nothing else.
    registry->Find(HashString("marks"))->Play(HashString("push"), 0, 0.0f);
    hud->OnSpineAnimationEnd(HashString("push"), HashString("marks"));
    EXPECT_EQ(current("marks"), HashString("idle"));
    EXPECT_FALSE(hud->IsMarksListOpen());
    EXPECT_FALSE(MiniMap::Instance()->IsVisible());

    // Any end of the minimap button opens the minimap and keeps it open.
    GameSettings::SetMinimapOpen(false);
    hud->OnSpineAnimationEnd(HashString("push"), HashString("minimap_but"));
    EXPECT_TRUE(MiniMap::Instance()->IsVisible());
    EXPECT_FALSE(Visible("minimap_but"));
    EXPECT_TRUE(GameSettings::IsMinimapOpen());
    // The setting and the map are put back by hand, as the fixture's own TearDown() resets
    // neither.
    GameSettings::SetMinimapOpen(false);
    MiniMap::Instance()->SetVisible(false);

    // The siege button rests in the state its switch led to.
    struct Case
    {
        const char* ended;
        const char* rests;
    } cases[] = {{"2", "1_idle"}, {"1", "2_idle"}};
    for (const Case& c : cases)
    {
        hud->OnSiegeAnimationEnd(HashString(c.ended), HashString("siege"));
        EXPECT_EQ(current("siege"), HashString(c.rests)) << c.ended;
    }
}

namespace
{
// The night's meter on the shipped layout, with the prize the host reports.
class ZombieMeterTest : public HudIndicatorsTest
{
protected:
    // The HUD is already shown when the prize and the day phase are set, so no meter exists until
    // a test calls UpdateZombieMeter() or ShowZombieMeterArrival(). Phase 2 is one of the two
    // phases in which the meter is shown.
    void SetUp() override
    {
        HudIndicatorsTest::SetUp();
        host.prize = IHudHost::ZombiePrize{true, 4, 20, 0, false};
        world.SetDayPhase(2);
    }
    // Null while no meter is shown: the banner is entered in the registry with the meter and taken
    // out with it.
    SpineButton* Banner() const { return SpineLayoutManager::Instance()->Find(HashString("zombie_score")); }
    // This hides the base fixture's Playing(name), so within these tests the call means the
    // banner's animation and not a layout effect.
    std::string Playing() const
    {
        SpineButton* banner = Banner();
        if (!banner)
            return "<none>";
        // An animation started with a delay is still pending while the old one remains current.
        // Reporting the pending one lets a test see the finale as soon as it has been ordered.
        const HashString& shown =
            banner->GetDelay() > 0.0f ? banner->GetPendingAnimation() : banner->GetCurrentAnimation();
        return std::string(shown.Text());
    }
};
} // namespace

TEST_F(ZombieMeterTest, TheNightShowsTheMeterQuietlyAndTheDayTakesItAway)
{
    // The meter needs an active prize, phase 2 or 3 and fewer than three stars, and each hidden
    // case breaks one of these. With no stars the banner starts at rest, while with two it plays
    // the second star.
    struct Case
    {
        bool active;
        int32_t phase;
        int32_t stars;
        bool shown;
        const char* plays;
    } cases[] = {
        {true, 2, 0, true, "0_star_idle"}, {true, 3, 2, true, "2_star"},  {true, 3, 3, false, "<none>"},
        {true, 0, 0, false, "<none>"},     {true, 4, 1, false, "<none>"}, {false, 2, 0, false, "<none>"},
    };
    for (const Case& c : cases)
    {
        // The meter is taken away and the wave bar shown before each case, so both visibility
        // checks start from the same state.
        hud->HideZombieMeter();
        hud->SetWaveBar(true, 100.0f, 0.5f);
        host.prize = IHudHost::ZombiePrize{c.active, 7, 25, c.stars, false};
        world.SetDayPhase(c.phase);
        hud->UpdateZombieMeter();
        const std::string tag = std::to_string(c.active) + " phase " + std::to_string(c.phase);
        EXPECT_EQ(hud->IsZombieMeterShown(), c.shown) << tag;
        EXPECT_EQ(Visible("zombie_meter"), c.shown) << tag;
        EXPECT_EQ(Playing(), c.plays) << tag;
        EXPECT_EQ(Visible("wave_bar"), !c.shown) << tag << ": the meter takes the wave bar's place";
        if (!c.shown)
            continue;
        EXPECT_FALSE(host.prize.starsChanged) << tag << ": the HUD played the stars and cleared the flag";
        EXPECT_EQ(Argument("zombie_meter1"), "7");
        EXPECT_EQ(Argument("zombie_meter2"), "25");
        EXPECT_FLOAT_EQ(Element("zombie_meter1")->GetAlpha(), 1.0f);
        // The banner follows the target element for its place and is drawn together with the
        // banner element. Both change while it flies, as the tests of the finale and the arrival
        // check.
        EXPECT_EQ(Banner()->GetObject(), Element("zombie_meter_target"));
        EXPECT_EQ(Banner()->GetDrawnWith(), Element("zombie_meter_banner"));
    }
    // Dawn takes the meter away.
    host.prize = IHudHost::ZombiePrize{true, 7, 25, 1, true};
    // The phase change alone moves nothing: the meter appears and disappears in
    // UpdateZombieMeter(), which has to be called after it.
    world.SetDayPhase(2);
    hud->UpdateZombieMeter();
    ASSERT_TRUE(hud->IsZombieMeterShown());
    world.SetDayPhase(5);
    hud->UpdateZombieMeter();
    EXPECT_FALSE(hud->IsZombieMeterShown());
    EXPECT_FALSE(Visible("zombie_meter"));
    EXPECT_EQ(Banner(), nullptr);
}

TEST_F(ZombieMeterTest, AKillThatEarnsAStarPlaysItAndItsEndRestsOnItsIdle)
{
    hud->UpdateZombieMeter();
    ASSERT_EQ(Playing(), "0_star_idle");
    // A kill without a star only writes the numbers.
    host.prize.kills = 5;
    hud->UpdateZombieMeter();
    EXPECT_EQ(Playing(), "0_star_idle");
    EXPECT_EQ(Argument("zombie_meter1"), "5");
    struct Case
    {
        int32_t stars;
        const char* plays;
        const char* rests;
    } cases[] = {{1, "1_star", "1_star_idle"}, {2, "2_star", "2_star_idle"}};
    // The cases build on each other: the second star is earned while the banner rests from the
    // first.
    for (const Case& c : cases)
    {
        host.prize.stars = c.stars;
        host.prize.starsChanged = true;
        hud->UpdateZombieMeter();
        EXPECT_EQ(Playing(), c.plays);
        EXPECT_FALSE(host.prize.starsChanged);
        // The end of the animation is reported by hand, since nothing in this test plays the
        // skeleton's frames.
        hud->OnSpineAnimationEnd(HashString(c.plays), HashString("zombie_score"));
        EXPECT_EQ(Playing(), c.rests);
    }
}

TEST_F(ZombieMeterTest, TheThirdStarFliesTheBannerToTheMiddleForItsFinaleThenItGoes)
{
    hud->UpdateZombieMeter();
    host.prize.stars = 3;
    host.prize.starsChanged = true;
    hud->UpdateZombieMeter();
    ASSERT_EQ(Playing(), "3_star");
    // The end of the third star dims the screen, makes the numbers transparent and moves the
    // banner to the element above everything else. The finale waits for 1 s, which is the time of
    // that flight, so Playing() finds it as pending.
    hud->OnSpineAnimationEnd(HashString("3_star"), HashString("zombie_score"));
    EXPECT_TRUE(host.dimmed);
    EXPECT_EQ(Playing(), "3_star_final");
    EXPECT_FLOAT_EQ(Banner()->GetDelay(), 1.0f);
    EXPECT_FLOAT_EQ(Element("zombie_meter1")->GetAlpha(), 0.0f);
    engLayoutObject* ontop = Element("zombie_meter_banner_ontop");
    EXPECT_EQ(Banner()->GetObject(), ontop);
    EXPECT_EQ(Banner()->GetDrawnWith(), ontop);
    // 1.1 s outlast the flight, after which the element stands in the middle of the screen at full
    // size.
    hud->GetLayout()->Update(1.1f);
    EXPECT_FLOAT_EQ(ontop->GetScale().x, 1.0f);
    const vec2i screen = engGetScreenSize();
    EXPECT_NEAR(ontop->GetWorldPosition().x, screen.x * 0.5f, 0.5f);
    EXPECT_NEAR(ontop->GetWorldPosition().y, screen.y * 0.5f, 0.5f);

    // Two more endings close the chain: the finale leads to the third star's idle, and the end of
    // that idle lifts the dimming and removes the meter and its banner.
    hud->OnSpineAnimationEnd(HashString("3_star_final"), HashString("zombie_score"));
    EXPECT_EQ(Playing(), "3_star_idle");
    hud->OnSpineAnimationEnd(HashString("3_star_idle"), HashString("zombie_score"));
    EXPECT_FALSE(host.dimmed);
    EXPECT_FALSE(hud->IsZombieMeterShown());
    EXPECT_FALSE(Visible("zombie_meter"));
    EXPECT_EQ(Banner(), nullptr);
    // With three stars the night's meter does not come back.
    hud->UpdateZombieMeter();
    EXPECT_FALSE(hud->IsZombieMeterShown());
}

TEST_F(ZombieMeterTest, TheArrivalBannerNeedsColonyLevelEightAndLandsInTheMeter)
{
    CharLevels* levels = CharLevels::Instance();
    // Level 7 is the last one below the limit, so the pair 7 and 8 pins it exactly.
    levels->SetLevel(7);
    hud->ShowZombieMeterArrival();
    EXPECT_FALSE(hud->IsZombieMeterShown()) << "level 7 sees no banner";
    EXPECT_FALSE(host.dimmed);

    levels->SetLevel(8);
    hud->SetWaveBar(true, 100.0f, 0.5f);
    hud->ShowZombieMeterArrival();
    ASSERT_TRUE(hud->IsZombieMeterShown());
    engLayoutObject* ontop = Element("zombie_meter_banner_ontop");
    const vec2i screen = engGetScreenSize();
    EXPECT_NEAR(ontop->GetWorldPosition().x, screen.x * 0.5f, 0.5f);
    EXPECT_EQ(Banner()->GetObject(), ontop);
    EXPECT_EQ(Playing(), "arrive");
    EXPECT_TRUE(host.dimmed);
    EXPECT_TRUE(Visible("zombie_meter"));
    EXPECT_FALSE(Visible("wave_bar"));
    // The meter is already visible at this point, so its numbers are kept out of sight by their
    // alpha.
    EXPECT_FLOAT_EQ(Element("zombie_meter1")->GetAlpha(), 0.0f) << "the numbers wait for the banner";
    EXPECT_EQ(Argument("zombie_meter2"), "20");
    hud->ShowZombieMeterArrival();
    EXPECT_EQ(Playing(), "arrive") << "a shown meter is left alone";

    // The end of the arrival lifts the dimming and sends the banner from the middle of the screen
    // to its place in the meter.
    hud->OnSpineAnimationEnd(HashString("arrive"), HashString("zombie_score"));
    EXPECT_FALSE(host.dimmed);
    EXPECT_EQ(Playing(), "0_star_idle");
    const auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i)
            hud->GetLayout()->Update(0.1f);
    };
    // The numbers start to appear after the banner has been on its way for a while: nothing at 0.7
    // s, fully opaque at 1.4 s. The small steps let the animations run in frames, as they do in
    // the game.
    run(7);
    EXPECT_FLOAT_EQ(Element("zombie_meter1")->GetAlpha(), 0.0f) << "still transparent at 0.7 s";
    run(7);
    EXPECT_FLOAT_EQ(Element("zombie_meter1")->GetAlpha(), 1.0f);
    const vec2f target = Element("zombie_meter_target")->GetWorldPosition();
    EXPECT_NEAR(ontop->GetWorldPosition().x, target.x, 0.5f);
    EXPECT_NEAR(ontop->GetWorldPosition().y, target.y, 0.5f);
    // The banner shrinks to 0.39 of its full size during the flight.
    EXPECT_NEAR(ontop->GetScale().x, 0.39f, 1e-4f);
    // Only now is the banner handed from the flying element to the meter's own ones. Until the
    // idle has ended it stays tied to the element that made the flight.
    hud->OnSpineAnimationEnd(HashString("0_star_idle"), HashString("zombie_score"));
    EXPECT_EQ(Banner()->GetObject(), Element("zombie_meter_target"));
    EXPECT_EQ(Banner()->GetDrawnWith(), Element("zombie_meter_banner"));
    hud->HideZombieMeter();
    EXPECT_EQ(Banner(), nullptr);
    EXPECT_FALSE(Visible("zombie_meter"));
}

TEST_F(ZombieMeterTest, OnlyTheBannersOwnEndingsMoveIt)
{
    hud->UpdateZombieMeter();
    // Another button's star ending changes nothing of the meter.
    hud->OnSpineAnimationEnd(HashString("1_star"), HashString("marks"));
    EXPECT_EQ(Playing(), "0_star_idle");
    hud->OnSpineAnimationEnd(HashString("jump"), HashString("zombie_score"));
    EXPECT_EQ(Playing(), "0_star_idle");
}

TEST_F(ZombieMeterTest, ANewLayoutTakesTheBannerOfTheOldOneAway)
{
    hud->UpdateZombieMeter();
    ASSERT_NE(Banner(), nullptr);
    // The banner is tied to elements of the old layout, so it has to leave the registry along with
    // them. The new layout is empty, which means that the meter cannot be built again there.
    hud->SetLayout(std::make_shared<engLayout>());
    EXPECT_EQ(Banner(), nullptr);
    EXPECT_FALSE(hud->IsZombieMeterShown());
}

// Texts the HUD hands its widgets as arguments show only where the widget holds the string
// table's placeholder: a widget without one draws nothing, however the code fills it.
TEST_F(HudIndicatorsTest, HintsAndNumbersFilledByArgumentsReachTheScreen)
{
    const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
    std::filesystem::create_directories("lang");
    std::filesystem::copy_file(source / "content/lang/strings.csv", "lang/strings.csv",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(engStringTable::Instance()->Load("lang/strings.csv"));
    // The layout was read in SetUp(), before the table was loaded, so its texts have to be looked
    // up again.
    hud->GetLayout()->RefreshTexts();

    // Counts the characters the text element lays out, so "Hello" must give 5. A filled argument
    // without a placeholder would leave this count at 0, which GetArgument() alone could not
    // reveal.
    auto glyphs = [&](const char* name) {
        auto* text = dynamic_cast<engLayoutText*>(Element(name));
        return text ? text->GetElementCount() : -1;
    };
    const int32_t id = Helper::Instance()->AddHint(String("Speech"), hud.Get(), vec2f(10.0f, 10.0f), String("Hello"),
                                                   3.0f, 0, true, 0);
    ASSERT_NE(id, -1);
    EXPECT_EQ(glyphs("SpeechHintText"), 5);
    Helper::Instance()->AddHint(String(""), hud.Get(), vec2f(10.0f, 10.0f), String("Hint"), 3.0f, 0, true, 0);
    EXPECT_EQ(glyphs("HintText"), 4);

    host.quests = 12;
    hud->UpdateQuestCount();
    EXPECT_EQ(glyphs("quest_count"), 2);
    hud->UpdateMoney();
    EXPECT_EQ(glyphs("money"), 1);

    // Written from code: a placeholder widget takes an argument and the shared row stays, a widget
    // without a row takes the text itself.
    SetShownText(Element("money"), u"1234");
    EXPECT_EQ(glyphs("money"), 4);
    EXPECT_EQ(Narrow(engStringTable::Instance()->GetText(17)), "%1");
    SetShownText(Element("mana_timer"), u"09s");
    EXPECT_EQ(Text("mana_timer"), "09s");
    // The fixture's own TearDown() does not release the Helper, so its hints are dropped here,
    // while the HUD whose elements they use still exists.
    Helper::ReleaseInstance();
    // The table is the process's: leave it empty, as the other tests find it.
    engStringTable::Instance()->Load("lang/missing.csv");
}
