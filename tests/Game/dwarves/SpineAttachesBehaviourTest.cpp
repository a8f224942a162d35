// Equipment skeletons drawn in the slots of a dwarf's skeleton: only the records of the dwarf's
// skeleton take over their slot, only equipped resources are drawn and advanced, and the
// animation follows the dwarf's moving flag.
#include "Source/Game/dwarves/SpineAttachesBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "framework/engXml.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <memory>
#include <string>

namespace
{
// A tool: one blade picture, standing still ("idle") or swinging ("swing", 1 s).
const char* const kToolJson = R"({"bones": [{"name": "root"}],
    "slots": [{"name": "blade", "bone": "root", "attachment": "blade"}],
    "skins": [{"name": "default", "attachments": [{"slot": "blade", "name": "blade", "width": 4, "height": 4}]}],
    "animations": [
      {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}]},
      {"name": "swing", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}]}
    ]})";

constexpr int32_t kPick = 4;
constexpr int32_t kHelmet = 9;

class SpineAttachesBehaviourTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        // A catalogue left by an earlier test read another folder.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/tool/tool.json", kToolJson);
        Picture(u"spine/tool/blade", 4, 4);
        dir.Write("data/voduv_resources.xml", "<resources/>");
        dir.Write("data/SpineAnimations.xml", R"(<animations><figure path="spine/figure" json="figure.json"/>
            <tool path="spine/tool" json="tool.json"/></animations>)");
        manager = std::make_unique<GameObjectManager>();
        dwarf = new Worker();
        // The pick is drawn in the dwarf's arm (the variant for this skeleton; one for another
        // skeleton is left alone), the helmet in the hat slot.
        dwarf->GetAttachSlots() = {
            {kPick,
             "arm",
             {{"other_dwarf", "tool", "idle", "", false, false, nullptr},
              {"FIGURE", "tool", "idle", "swing", false, false, nullptr}},
             "pick"},
            {kHelmet, "hat", {{"figure", "tool", "idle", "", false, false, nullptr}}, "helmet"},
            {-1, "body", {{"figure", "tool", "idle", "", false, false, nullptr}}, "cape"},
        };
        spine = new SpineBehaviour();
        spine->SetConfigText(String(R"(<c><spine value="figure"/></c>)"));
        dwarf->AddComponent(spine);
        manager->Update(0.0f);
        // Added once the skeleton exists, as the dwarf adds it: found on the object here.
        attaches = new SpineAttachesBehaviour();
        dwarf->AddComponent(attaches);
        manager->Update(0.0f);
    }
    void TearDown() override
    {
        manager.reset();
        SpineFixture::TearDown();
    }

    Worker::AttachSpine& Entry(size_t record, size_t variant)
    {
        return dwarf->GetAttachSlots()[record].spines[variant];
    }
    // One frame: the dwarf's skeleton drawn (twice on the first frame, whose first draw shows
    // nothing), then the behaviours' update.
    void Frame(float dt)
    {
        SpineAnimationEntity* skeleton = spine->GetSpineEntity();
        if (!primed)
            skeleton->Draw(vec2f(100.0f, 100.0f));
        primed = true;
        skeleton->Draw(vec2f(100.0f, 100.0f));
        manager->Update(dt);
    }

    std::unique_ptr<GameObjectManager> manager;
    Worker* dwarf = nullptr;
    SpineBehaviour* spine = nullptr;
    SpineAttachesBehaviour* attaches = nullptr;
    bool primed = false;
};

TEST_F(SpineAttachesBehaviourTest, OnlyTheVariantsOfTheDwarfsSkeletonTakeOverTheirSlots)
{
    EXPECT_EQ(attaches->GetDwarf(), dwarf);
    EXPECT_EQ(attaches->GetSkeleton(), spine->GetSpineEntity());
    // The equipment takes its slots over; the carried resources are drawn over their slot.
    std::vector<std::string> slots;
    for (const auto& listener : spine->GetSpineEntity()->GetSlotListeners())
    {
        slots.push_back(listener.name);
        EXPECT_EQ(listener.drawSlot, listener.name == "resurses") << listener.name;
    }
    EXPECT_EQ(slots, (std::vector<std::string>{"arm", "hat", "body", "resurses"}));
    // A second awake registers nothing more.
    attaches->Awake();
    EXPECT_EQ(spine->GetSpineEntity()->GetSlotListeners().size(), 4u);

    // Given a skeleton whose resource no record names: only the carried resources' listener.
    Ref<SpineAnimationEntity> tool = SpineAnimator::Instance()->CreateEntity(HashString("tool"), 1);
    auto* given = new SpineAttachesBehaviour(dwarf, tool.Get());
    dwarf->AddComponent(given);
    manager->Update(0.0f);
    EXPECT_EQ(given->GetSkeleton(), tool.Get());
    ASSERT_EQ(tool->GetSlotListeners().size(), 1u);
    EXPECT_EQ(tool->GetSlotListeners()[0].name, "resurses");
}

TEST_F(SpineAttachesBehaviourTest, OnlyEquippedResourcesAreDrawnAndAdvanced)
{
    Frame(0.1f);
    // Nothing equipped: no equipment skeleton is even made; a record of an unknown resource is
    // never drawn, though empty equipment slots hold -1 too.
    EXPECT_EQ(Entry(1, 0).instance, nullptr);
    EXPECT_EQ(Entry(2, 0).instance, nullptr);

    dwarf->SetEquipped(3, kPick);
    Frame(0.1f);
    ASSERT_NE(Entry(0, 1).instance, nullptr);
    EXPECT_EQ(Entry(0, 0).instance, nullptr) << "the other skeleton's variant";
    EXPECT_EQ(Entry(1, 0).instance, nullptr) << "the helmet is not equipped";
    SpineAnimationEntity* pick = Entry(0, 1).instance.Get();
    EXPECT_EQ(std::string(pick->GetCurrentAnimationName().c_str()), "idle");
    EXPECT_TRUE(pick->IsLooping());
    EXPECT_FLOAT_EQ(pick->GetTime(), 0.1f) << "advanced after being drawn";
    EXPECT_FALSE(Entry(0, 1).drawn);

    // Unequipped: neither drawn nor advanced.
    dwarf->SetEquipped(3, -1);
    Frame(0.1f);
    EXPECT_FALSE(Entry(0, 1).drawn);
    EXPECT_FLOAT_EQ(pick->GetTime(), 0.1f);
}

TEST_F(SpineAttachesBehaviourTest, TheAnimationFollowsTheDwarfsMovingFlag)
{
    dwarf->SetEquipped(0, kPick);
    dwarf->SetEquipped(7, kHelmet);
    Frame(0.1f);
    dwarf->SetMoving(true);
    Frame(0.1f);
    SpineAnimationEntity* pick = Entry(0, 1).instance.Get();
    SpineAnimationEntity* helmet = Entry(1, 0).instance.Get();
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(helmet, nullptr);
    EXPECT_EQ(std::string(pick->GetCurrentAnimationName().c_str()), "swing");
    EXPECT_EQ(std::string(helmet->GetCurrentAnimationName().c_str()), "idle") << "no \"move\": idle throughout";
    EXPECT_TRUE(Entry(1, 0).moving);
    dwarf->SetMoving(false);
    Frame(0.1f);
    EXPECT_EQ(std::string(pick->GetCurrentAnimationName().c_str()), "idle");
}

TEST_F(SpineAttachesBehaviourTest, AListenerOutlivingItsBehaviourDrawsNothing)
{
    dwarf->SetEquipped(0, kPick);
    GameObject::DestroyComponent(attaches);
    manager->Update(0.0f);
    Frame(0.1f);
    EXPECT_EQ(Entry(0, 1).instance, nullptr);
}

TEST(WorkerAttachSpines, RecordsAreReadFromTheParameters)
{
    engXml doc;
    ASSERT_TRUE(doc.Parse(R"(<params><attach_spines>
        <attach resource="pick" slot="arm">
            <spine attach="dwarf_m" value="pick_m" idle="stand" move="walk"/>
            <note/>
            <spine attach="dwarf_f" value="pick_f"/>
        </attach>
        <other/>
        <attach slot="hat"/>
    </attach_spines></params>)"));
    Worker dwarf;
    dwarf.LoadAttachSpines(doc.GetRoot().Element());
    const auto& records = dwarf.GetAttachSlots();
    ASSERT_EQ(records.size(), 2u);
    // No world, no resources: the resource is unknown.
    EXPECT_EQ(records[0].resource, -1);
    EXPECT_EQ(records[0].slot, "arm");
    ASSERT_EQ(records[0].spines.size(), 2u);
    EXPECT_EQ(records[0].spines[0].attach, "dwarf_m");
    EXPECT_EQ(records[0].spines[0].value, "pick_m");
    EXPECT_EQ(records[0].spines[0].idle, "stand");
    EXPECT_EQ(records[0].spines[0].move, "walk");
    EXPECT_TRUE(records[0].spines[1].move.empty());
    EXPECT_TRUE(records[1].spines.empty());
    EXPECT_EQ(dwarf.GetEquipped(), (std::array<int32_t, Worker::kEquipSlots>{-1, -1, -1, -1, -1, -1, -1, -1}));
}
} // namespace
