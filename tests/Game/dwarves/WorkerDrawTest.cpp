// The dwarf's drawing: its body through the current animation, set on its feet and mirrored by its
// facing, hanging under an open parachute, the character passes of the draw layers that draw the
// colony's dwarves in theirs, and the top pass with their hearts and name plates.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameLayerPasses.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/HLK_Players.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/IActionUI.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/dwarves/ParachuteSkeleton.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// An animation that notes every drawing and can be of either kind.
class DrawnAnimation : public FakeAnimation
{
public:
    explicit DrawnAnimation(int32_t kind = kSkeletalAnimation) : m_kind(kind) {}
    void Draw(const vec2f& position, float scale, bool mirror, int32_t) override
    {
        ++draws;
        lastPosition = position;
        lastScale = scale;
        lastMirror = mirror;
    }
    int32_t GetKind() const override { return m_kind; }

    int draws = 0;
    vec2f lastPosition{0.0f, 0.0f};
    float lastScale = 0.0f;
    bool lastMirror = false;

private:
    int32_t m_kind;
};

constexpr int32_t kAnimSleep = 19;

// A name plate that keeps what the dwarf last told it.
class FakePlate : public GameBehaviour, public IActionUI
{
public:
    void SetAction(int32_t actionId) override { action = actionId; }
    void SetText(const String& value) override { text = value.c_str(); }
    void SetVisible(bool value) override { visible = value; }
    void SetShowText(bool value) override { showText = value; }
    void SetColor(const std::array<float, 4>& value) override { colour = value; }

    int32_t action = -1;
    std::string text;
    bool visible = false;
    bool showText = false;
    std::array<float, 4> colour{};
};

class WorkerDrawTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        CurrentWorld = &world;
        world.SetScreenSize(240, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        new Frustum(&world);
        Scale::Instance()->SetIndex(0);
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        dwarves.clear();
        AIManager::ReleaseInstance();
        Frustum::ReleaseInstance();
        Scale::ReleaseInstance();
        CurrentWorld = nullptr;
        WorldDataTest::TearDown();
    }
    // A dwarf of the colony at the cell, 20 by 40, whose every animation slot draws into its own
    // recording animation.
    Worker& Dwarf(int32_t x, int32_t y, int32_t kind = IAnimation::kSkeletalAnimation)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(x, y);
        dwarf.SetSize(20, 40);
        auto& slots = dwarf.GetAnimations();
        slots.resize(static_cast<size_t>(Worker::kAnimationSlots));
        for (auto& slot : slots)
            slot = Ref<IAnimation>(new DrawnAnimation(kind));
        dwarf.SetAnimationIndex(AI::kAnimStop);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    static DrawnAnimation& Shown(const Worker& dwarf)
    {
        return *static_cast<DrawnAnimation*>(dwarf.GetCurrentAnimation());
    }
    static int Draws(const Worker& dwarf)
    {
        int count = 0;
        for (int32_t i = 0; i < Worker::kAnimationSlots; ++i)
            if (auto* animation = static_cast<DrawnAnimation*>(dwarf.GetAnimation(i)))
                count += animation->draws;
        return count;
    }

    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};

TEST_F(WorkerDrawTest, TheCharacterPassDrawsEachVisibleDwarfOnlyInItsOwnLayer)
{
    Worker& seen = Dwarf(2, 2);
    Worker& farAway = Dwarf(2, 2);
    farAway.SetPosition(vec2f(5000.0f, 5000.0f));
    ASSERT_EQ(seen.GetDrawLayer(), 83);

    GameLayerPasses passes;
    for (const int32_t layer : {16, 20, 73, 79, 84, 97})
        passes.DrawCharacters(layer);
    EXPECT_EQ(Draws(seen), 0) << "no other layer draws the dwarf";

    passes.DrawCharacters(83);
    EXPECT_EQ(Draws(seen), 1);
    EXPECT_EQ(Draws(farAway), 0) << "a dwarf out of view costs no drawing";

    // The details layer draws no dwarf at far zoom, nor at close zoom until dwarves have details.
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.3f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    passes.DrawCharacters(78);
    Scale::Instance()->SetIndex(0);
    passes.DrawCharacters(78);
    EXPECT_EQ(Draws(seen), 1);
}

TEST_F(WorkerDrawTest, TheBodyStandsOnItsFeetMirroredByItsFacing)
{
    const float cell = static_cast<float>(world.GetCellSize());
    struct Case
    {
        const char* what;
        int32_t kind;
        int8_t facing;
        float drawScale;
        // The expected drawing point's distance below the dwarf's centre.
        float below;
    };
    const Case cases[] = {
        {"a skeleton stands on its root at the foot", IAnimation::kSkeletalAnimation, 1, 1.0f, 20.0f},
        {"facing left mirrors it", IAnimation::kSkeletalAnimation, -1, 1.0f, 20.0f},
        {"a frame animation is centred on its cell", IAnimation::kFrameAnimation, 1, 1.0f, 20.0f - cell / 2.0f},
        {"the draw scale scales the frame's lift", IAnimation::kFrameAnimation, 1, 2.0f, 20.0f - cell},
    };
    const vec2f offset(-7.0f, 3.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(3, 3, c.kind);
        dwarf.AI::SetFacing(c.facing);
        dwarf.SetDrawScale(c.drawScale);
        dwarf.Draw(offset);
        const DrawnAnimation& shown = Shown(dwarf);
        ASSERT_EQ(shown.draws, 1);
        EXPECT_FLOAT_EQ(shown.lastPosition.x, dwarf.GetPosition().x + offset.x);
        EXPECT_FLOAT_EQ(shown.lastPosition.y, dwarf.GetPosition().y + offset.y + c.below);
        EXPECT_FLOAT_EQ(shown.lastScale, c.drawScale);
        EXPECT_EQ(shown.lastMirror, c.facing < 0);
    }
}

TEST_F(WorkerDrawTest, MissingSleepingAndDeadDwarvesDrawAsTheyShould)
{
    // A missing current animation falls back to "stop".
    Worker& lost = Dwarf(3, 3);
    lost.GetAnimations()[static_cast<size_t>(kAnimSleep)] = Ref<IAnimation>();
    lost.SetAnimationIndex(kAnimSleep);
    lost.Draw(vec2f(0.0f, 0.0f));
    EXPECT_EQ(Draws(lost), 1);
    EXPECT_NE(lost.GetAnimationIndex(), kAnimSleep);

    // The sleep animation lies beside the bed, a little smaller; the sleeper is raised a quarter
    // cell.
    Worker& sleeper = Dwarf(3, 3);
    sleeper.SetStateRaw(5);
    sleeper.SetAnimationIndex(kAnimSleep);
    sleeper.Draw(vec2f(0.0f, 0.0f));
    const DrawnAnimation& sleep = Shown(sleeper);
    ASSERT_EQ(sleep.draws, 1);
    EXPECT_FLOAT_EQ(sleep.lastPosition.x, sleeper.GetPosition().x + 10.0f);
    EXPECT_FLOAT_EQ(sleep.lastPosition.y,
                    sleeper.GetPosition().y + 20.0f - 10.0f - static_cast<float>(world.GetCellSize() / 4));
    EXPECT_FLOAT_EQ(sleep.lastScale, 0.9f);

    // A dead dwarf stays in sight only with a death animation to show.
    Worker& dead = Dwarf(3, 3);
    dead.SetStateRaw(AI::kStateDead);
    dead.GetAnimations()[13] = Ref<IAnimation>();
    dead.GetAnimations()[14] = Ref<IAnimation>();
    dead.Draw(vec2f(0.0f, 0.0f));
    EXPECT_EQ(Draws(dead), 0);
    Worker& dying = Dwarf(3, 3);
    dying.SetStateRaw(AI::kStateDead);
    dying.Draw(vec2f(0.0f, 0.0f));
    EXPECT_EQ(Draws(dying), 1);
}

TEST_F(WorkerDrawTest, UnderAnOpenParachuteTheBodyHangsFromTheCanopy)
{
    LoadParachuteSkeleton(dir);
    ASSERT_FALSE(HasFailure());
    Worker& dwarf = Dwarf(3, 3);
    ParachuteImpl& chute = dwarf.GetParachute();
    chute.SetActive(true);
    chute.LoadParams(nullptr);
    // A folded parachute moves nothing.
    chute.UpdateFall(0.0f);
    ASSERT_NE(chute.GetSkeleton(), nullptr);
    dwarf.Draw(vec2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Shown(dwarf).lastPosition.x, dwarf.GetPosition().x);
    // Open, it hangs the body from the canopy's "end" bone.
    chute.PlayIdle();
    const vec2f end = chute.GetSkeleton()->GetBonePosition("end", 1, 1.0f);
    ASSERT_FALSE(end == vec2f(0.0f, 0.0f));
    dwarf.Draw(vec2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Shown(dwarf).lastPosition.x, dwarf.GetPosition().x + end.x);
    EXPECT_FLOAT_EQ(Shown(dwarf).lastPosition.y, dwarf.GetPosition().y + end.y + 20.0f);
    dwarves.clear();
    SpineAnimator::ReleaseInstance();
}
} // namespace

namespace
{
TEST_F(WorkerDrawTest, TheOverlayPassFillsTheNamePlate)
{
    Worker& dwarf = Dwarf(2, 2);
    auto* plate = new FakePlate();
    dwarf.AddComponent(plate);
    dwarf.SetNameText("Brogan");

    // The top overlay pass reaches every dwarf in view; no panel shows this one and it has no
    // click target: the plate is told its icon and name but stays hidden.
    GameLayerPasses passes;
    passes.DrawTopOverlays();
    EXPECT_EQ(plate->action, 0);
    EXPECT_EQ(plate->text, "Brogan");
    EXPECT_FALSE(plate->visible);
    EXPECT_FALSE(plate->showText);
    EXPECT_FLOAT_EQ(plate->colour[0], 0.45f);
    EXPECT_FLOAT_EQ(plate->colour[1], 0.85f);
    EXPECT_FLOAT_EQ(plate->colour[2], 0.3f);

    // The dwarf of the character panel, or one with a click target, shows it.
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), true);
    EXPECT_TRUE(plate->visible);
    EXPECT_TRUE(plate->showText);
    dwarf.SetClickTarget(CellPos{4, 2});
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), false);
    EXPECT_EQ(plate->action, 3);
    EXPECT_TRUE(plate->visible);
    // A new name reaches the plate.
    dwarf.SetNameText("Dagna");
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), false);
    EXPECT_EQ(plate->text, "Dagna");

    // A hidden or dead dwarf shows none.
    dwarf.SetColor(Color4i(255, 255, 255, 0));
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), true);
    EXPECT_FALSE(plate->visible);
    dwarf.SetColor(Color4i(255, 255, 255, 255));
    dwarf.SetStateRaw(AI::kStateDead);
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), true);
    EXPECT_FALSE(plate->visible);
    EXPECT_FALSE(plate->showText);
}

// The client's player list as a game of the second layer's client lists it.
class ListedPlayers : public IHlkPlayers
{
public:
    bool HasClient(bool) const override { return true; }
    bool HasServer(bool) const override { return false; }
    std::vector<HLK_PlayerEntry> GetPlayers() const override { return players; }
    bool IsHost() const override { return false; }
    std::vector<HLK_BanEntry> GetBanList() const override { return {}; }
    std::u16string GetSlotName(uint64_t) const override { return {}; }
    int64_t GetLastVisit(uint64_t) const override { return 0; }
    void Kick(uint64_t) override {}
    void Ban(uint64_t) override {}
    void Unban(uint64_t) override {}
    void RemovePlayer(uint64_t) override {}
    std::vector<HLK_PlayerEntry> players;
};

TEST_F(WorkerDrawTest, InAClientGameThePlateNamesTheOwningPlayerInThatPlayersColour)
{
    Worker& dwarf = Dwarf(2, 2);
    auto* plate = new FakePlate();
    dwarf.AddComponent(plate);
    dwarf.SetNameText("Brogan");
    ListedPlayers list;
    HLK_PlayerEntry ann;
    ann.colour = 0;
    ann.name = u"Ann";
    HLK_PlayerEntry bo;
    bo.colour = 3;
    bo.name = u"Bo";
    list.players = {ann, bo};
    IHlkPlayers::Set(&list);
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    // Without a click target or the panel the plate shows the owner: the name, the slot's colour.
    dwarf.SetOwnerPlayerIndex(3);
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), false);
    EXPECT_EQ(plate->text, "Bo");
    const NetworkHelper::Colour& rgb = NetworkHelper::kPlayerColours[3];
    EXPECT_FLOAT_EQ(plate->colour[0], static_cast<float>(rgb[0]) / 255.0f);
    EXPECT_FLOAT_EQ(plate->colour[1], static_cast<float>(rgb[1]) / 255.0f);
    EXPECT_FLOAT_EQ(plate->colour[2], static_cast<float>(rgb[2]) / 255.0f);
    EXPECT_FLOAT_EQ(plate->colour[3], 1.0f);
    EXPECT_TRUE(plate->visible);
    EXPECT_TRUE(plate->showText);
    // An owner the list does not hold (or no owner) shows no plate; a hidden dwarf shows none.
    for (const int32_t slot : {5, -1, 99})
    {
        dwarf.SetOwnerPlayerIndex(slot);
        dwarf.DrawOverlay(vec2f(0.0f, 0.0f), true);
        EXPECT_FALSE(plate->visible) << slot;
    }
    dwarf.SetOwnerPlayerIndex(0);
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), false);
    EXPECT_EQ(plate->text, "Ann");
    dwarf.SetColor(Color4i(255, 255, 255, 0));
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), false);
    EXPECT_FALSE(plate->visible);
    dwarf.SetColor(Color4i(255, 255, 255, 255));
    // Back in a game of its own the plate names the dwarf again.
    NetworkHelper::SetGameNetworkMode(0);
    NetworkHelper::SetHlkClientExists(false);
    IHlkPlayers::Set(nullptr);
    dwarf.DrawOverlay(vec2f(0.0f, 0.0f), true);
    EXPECT_EQ(plate->text, "Brogan");
    EXPECT_FLOAT_EQ(plate->colour[0], 0.45f);
}
} // namespace

namespace
{
// The top pass draws the hearts of the dwarves in view (a drawn bar is prepared, hidden until the
// health changes); a struck dwarf's frame then shows them.
TEST_F(WorkerDrawTest, TheTopPassDrawsTheHeartsOfTheDwarvesInViewAndAStruckDwarfShowsThem)
{
    Worker& seen = Dwarf(2, 2);
    Worker& farAway = Dwarf(2, 2);
    farAway.SetPosition(vec2f(5000.0f, 5000.0f));
    for (Worker* dwarf : {&seen, &farAway})
    {
        dwarf->EnergyUI::Init(Worker::kHeartImage);
        dwarf->SetHealth(100.0f, 100.0f);
    }
    GameLayerPasses passes;
    passes.DrawTopOverlays();
    EXPECT_TRUE(seen.IsPrepared());
    EXPECT_FALSE(farAway.IsPrepared()) << "a dwarf out of view costs no hearts";
    ASSERT_NE(seen.GetHeartSprite(), nullptr);
    EXPECT_EQ(seen.GetHeartSprite()->GetColor()->a, 0);

    seen.Update(0.01f);
    seen.SetHealth(90.0f, 100.0f);
    seen.Update(0.05f);
    seen.Update(0.1f);
    EXPECT_EQ(seen.GetHeartSprite()->GetColor()->a, 255) << "the blow shows the hearts";
}
} // namespace
