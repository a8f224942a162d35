// The object section of a save: its exact bytes, framed records that a reader can always step
// over, the layouts of older save versions, and saving, loading and saving again.
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace objtest;
using testsupport::MemoryByteStream;

namespace
{
// A behaviour with one field of its own after the base's.
class TestCounterBehaviour : public GameBehaviour
{
public:
    void SaveState(IByteStream& stream) override
    {
        GameBehaviour::SaveState(stream);
        RecordIo::Writer(stream).Int(counter);
    }
    bool LoadState(IByteStream& stream) override
    {
        return GameBehaviour::LoadState(stream) && RecordIo::Reader(stream).Int(counter).Ok();
    }
    int32_t counter = 0;
};

// Writes three fields of its own and reads back only the first, as an older reader of a newer
// record would.
class TestVerboseBehaviour : public GameBehaviour
{
public:
    void SaveState(IByteStream& stream) override
    {
        GameBehaviour::SaveState(stream);
        int32_t a = 1, b = 2, c = 3;
        RecordIo::Writer(stream).Int(a).Int(b).Int(c);
    }
    bool LoadState(IByteStream& stream) override
    {
        int32_t a = 0;
        return GameBehaviour::LoadState(stream) && RecordIo::Reader(stream).Int(a).Ok();
    }
};

// An object class that tags itself when made.
class TestTaggedObject : public GameObject
{
public:
    TestTaggedObject() : GameObject(true, true) { AddTag(HashString("fresh")); }
};
} // namespace

REGISTER_GAME_BEHAVIOUR(TestCounterBehaviour)
REGISTER_GAME_BEHAVIOUR(TestVerboseBehaviour)
REGISTER_GAME_OBJECT(TestTaggedObject)

namespace
{
constexpr uint64_t kRecordIdentity = 0x1122334455667788ull;

class ObjectRecordsTest : public ObjectTest
{
protected:
    std::vector<uint8_t> Save()
    {
        MemoryByteStream out;
        m_manager->SaveState(out);
        return out.Bytes();
    }
    // Loads the bytes into a fresh manager at the given version; the result of LoadState.
    bool LoadFresh(const std::vector<uint8_t>& bytes, int version = SaveVersion::kCurrent)
    {
        delete m_manager;
        m_manager = new GameObjectManager();
        FileUtils::LoadVersionScope scope(version);
        MemoryByteStream in(bytes);
        return m_manager->LoadState(in);
    }
    GameObject* Only(const char* name) const
    {
        std::vector<GameObject*> found = m_manager->FindByName(name);
        return found.size() == 1 ? found.front() : nullptr;
    }
    static int Logged(const testsupport::CoreLogCapture& log, const std::string& line)
    {
        return static_cast<int>(std::count(log.lines.begin(), log.lines.end(), line));
    }
};

// The record of one object ("crate") with one behaviour, as a file of the version stored it. The
// gates are written as the numbers of the stored versions, independently of the program's names
// for them.
void AppendCrate(Bytes& b, int v)
{
    b.Begin().Str("SaveableGameObject");
    b.Str("crate").U8(1).U8(1);
    b.I32(1).Str("ore");
    b.F32(100).F32(-75).F32(160).F32(-15).F32(0.5f).F32(0.5f);
    b.I32(3).I32(-1).F32(130).F32(-45).F32(90).F32(2).F32(2);
    if (v > 524)
        b.U8(1);
    b.I32(1).Begin();
    if (v > 513)
        b.U8(1);
    b.Str("TestCounterBehaviour").Str("");
    if (v > 513)
        b.Str("<c><speed value=\"3\"/></c>");
    if (v > 519)
        b.U64(0x0102030405060708ull);
    if (v > 515)
        b.U8(0);
    b.I32(42).End();
    if (v > 507)
        b.U8(0).U8(0);
    if (v > 511)
        b.U8(1).I32(4);
    if (v > 519)
        b.Begin().U64(kRecordIdentity).U8(0).End();
    b.End();
}

// A current record of a plain object without tags or behaviours.
void AppendPlain(Bytes& b, const char* className, const char* name, int32_t id, bool saveable)
{
    b.Begin().Str(className);
    b.Str(name).U8(1).U8(saveable ? 1 : 0).I32(0);
    b.F32(0).F32(0).F32(0).F32(0).F32(0.5f).F32(0.5f);
    b.I32(id).I32(-1).F32(0).F32(0).F32(0).F32(1).F32(1).U8(0);
    b.I32(0).U8(1).U8(1).U8(0).I32(1);
    b.Begin().U64(static_cast<uint64_t>(id) + 1).U8(0).End();
    b.End();
}

std::vector<uint8_t> CrateSection(int v)
{
    Bytes b;
    b.I32(7).I32(1);
    AppendCrate(b, v);
    return b.Get();
}

// Offsets in a current crate section: its record's end, its tag count, its behaviour count and
// its behaviour record's end.
constexpr size_t kCrateEnd = 8;
constexpr size_t kCrateTagCount = kCrateEnd + 4 + 23 + 10 + 2;
constexpr size_t kCrateBehaviourCount = kCrateTagCount + 4 + 8 + 24 + 29;
constexpr size_t kCrateBehaviourEnd = kCrateBehaviourCount + 4;

void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}
} // namespace

TEST_F(ObjectRecordsTest, MinimalSectionHasTheseBytes)
{
    auto* object = new SaveableGameObject();
    object->SetIdentity(new BaseIdentifierItem(kRecordIdentity));
    Bytes expected;
    expected.I32(1).I32(1); // next id, one object
    expected.I32(123);      // the record's end
    expected.Str("SaveableGameObject");
    expected.Str("").U8(1).U8(1); // name, updatable, saveable
    expected.I32(0);              // no tags
    expected.F32(-30).F32(-30).F32(30).F32(30).F32(0.5f).F32(0.5f);
    expected.I32(0).I32(-1).F32(0).F32(0).F32(0).F32(1).F32(1).U8(0);
    expected.I32(0); // no saveable behaviours
    expected.U8(1).U8(1).U8(0).I32(1);
    expected.I32(123).U64(kRecordIdentity).U8(0);
    ASSERT_EQ(expected.Size(), 123u);
    EXPECT_EQ(Save(), expected.Get());
}

TEST_F(ObjectRecordsTest, EachVersionReadsTheFieldsItStored)
{
    struct Case
    {
        int version;
        bool active;
        int32_t layerMask;
        bool behaviourSaveable;
        bool behaviourEnabled;
        bool identityRead;
        bool relative;
    };
    // Each gate on both sides: the last version without the field and the first with it.
    const Case cases[] = {
        {507, true, 1, false, true, false, false},  {508, false, 1, false, true, false, false},
        {511, false, 1, false, true, false, false}, {512, false, 4, false, true, false, false},
        {513, false, 4, false, true, false, false}, {514, false, 4, true, true, false, false},
        {515, false, 4, true, true, false, false},  {516, false, 4, true, false, false, false},
        {519, false, 4, true, false, false, false}, {520, false, 4, true, false, true, false},
        {524, false, 4, true, false, true, false},  {525, false, 4, true, false, true, true},
        {532, false, 4, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(LoadFresh(CrateSection(c.version), c.version));
        GameObject* crate = Only("crate");
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(typeid(*crate), typeid(SaveableGameObject));
        EXPECT_TRUE(crate->IsAwoken());
        EXPECT_TRUE(crate->IsLoadedFromSave());
        EXPECT_TRUE(crate->HasTag(HashString("ore")));
        EXPECT_EQ(crate->GetTransform()->GetId(), 3);
        EXPECT_EQ(crate->GetTransform()->GetLocalPosition(), vec2f(130.0f, -45.0f));
        EXPECT_EQ(crate->GetTransform()->GetRotation(), 90.0f);
        EXPECT_EQ(crate->GetTransform()->IsRelative(), c.relative);
        EXPECT_EQ(crate->IsActiveSelf(), c.active);
        EXPECT_EQ(crate->IsActiveInHierarchy(), c.active);
        EXPECT_EQ(crate->IsForceSaveable(), c.layerMask == 4);
        EXPECT_EQ(crate->GetLayerMask(), c.layerMask);
        EXPECT_EQ(crate->GetIdentity()->GetIdentifier() == kRecordIdentity, c.identityRead);

        auto* counter = crate->GetComponent<TestCounterBehaviour>();
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->counter, 42);
        EXPECT_TRUE(counter->IsAwoken());
        EXPECT_TRUE(counter->IsLoaded());
        EXPECT_EQ(counter->IsSaveable(), c.behaviourSaveable);
        EXPECT_EQ(counter->GetParam(HashString("speed")), c.behaviourSaveable ? "3" : "");
        EXPECT_EQ(counter->IsEnabled(), c.behaviourEnabled);
        EXPECT_EQ(counter->GetValue(), c.identityRead ? 0x0102030405060708 : 0);
        EXPECT_EQ(m_manager->GetNextId(), 7);
    }
}

TEST_F(ObjectRecordsTest, TheNextIdPassesTheIdsTheLoadedObjectsHold)
{
    // The crate's transform has id 3: a saved next id at or below it moves on past it.
    for (auto [saved, expected] : {std::pair{3, 4}, std::pair{2, 4}, std::pair{4, 4}, std::pair{9, 9}})
    {
        Bytes b;
        b.I32(saved).I32(1);
        AppendCrate(b, SaveVersion::kCurrent);
        ASSERT_TRUE(LoadFresh(b.Get())) << saved;
        EXPECT_EQ(m_manager->GetNextId(), expected) << saved;
    }
}

TEST_F(ObjectRecordsTest, SavingALoadedSectionGivesTheSameBytes)
{
    const std::vector<uint8_t> current = CrateSection(SaveVersion::kCurrent);
    ASSERT_TRUE(LoadFresh(current));
    EXPECT_EQ(Save(), current);

    // An older section is saved in the newest layout, which then stays as it is.
    ASSERT_TRUE(LoadFresh(CrateSection(515), 515));
    const std::vector<uint8_t> upgraded = Save();
    ASSERT_TRUE(LoadFresh(upgraded));
    EXPECT_EQ(Save(), upgraded);
}

TEST_F(ObjectRecordsTest, ASceneSurvivesSaveAndLoad)
{
    auto* parent = new SaveableGameObject();
    parent->SetName("parent");
    parent->AddTag(HashString("base"));
    parent->SetLayerMask(6);
    auto* counter = new TestCounterBehaviour();
    counter->counter = 9;
    counter->SetSaveable(true);
    counter->SetValue(-5);
    counter->SetConfigText("<c><speed value=\"7\"/></c>");
    parent->AddComponent(counter, "counter.xml");
    parent->AddComponent(new RecordingBehaviour("unsaved"));
    auto* child = new SaveableGameObject();
    child->SetName("child");
    child->GetTransform()->SetRelative(true);
    child->GetTransform()->SetPosition(10.0f, 0.0f);
    child->GetTransform()->SetParent(parent->GetTransform());
    // A child of an object that is not saved stays out of the file.
    auto* loose = new GameObject("loose", true, false);
    auto* orphan = new SaveableGameObject();
    orphan->SetName("orphan");
    orphan->GetTransform()->SetParent(loose->GetTransform());
    m_manager->Update(0.0f);
    const uint64_t parentIdentity = parent->GetIdentity()->GetIdentifier();

    const std::vector<uint8_t> saved = Save();
    ASSERT_TRUE(LoadFresh(saved));
    EXPECT_EQ(Save(), saved);

    GameObject* parentAgain = Only("parent");
    GameObject* childAgain = Only("child");
    ASSERT_NE(parentAgain, nullptr);
    ASSERT_NE(childAgain, nullptr);
    EXPECT_EQ(Only("orphan"), nullptr);
    EXPECT_EQ(Only("loose"), nullptr);
    EXPECT_EQ(childAgain->GetTransform()->GetParent(), parentAgain->GetTransform());
    EXPECT_EQ(childAgain->GetTransform()->GetPosition(),
              parentAgain->GetTransform()->GetPosition() + vec2f(10.0f, 0.0f));
    EXPECT_EQ(parentAgain->GetIdentity()->GetIdentifier(), parentIdentity);
    EXPECT_EQ(parentAgain->GetLayerMask(), 6);
    ASSERT_EQ(parentAgain->GetBehaviours().size(), 1u);
    auto* counterAgain = parentAgain->GetComponent<TestCounterBehaviour>();
    ASSERT_NE(counterAgain, nullptr);
    EXPECT_EQ(counterAgain->counter, 9);
    EXPECT_EQ(counterAgain->GetValue(), -5);
    EXPECT_EQ(counterAgain->GetConfigName(), "counter.xml");
    EXPECT_EQ(counterAgain->GetConfigText(), "<c><speed value=\"7\"/></c>");

    // Loaded objects are awoken already: the next frame starts them without a second Awake.
    TakeJournal();
    m_manager->Update(0.0f);
    EXPECT_TRUE(parentAgain->IsStarted());
    EXPECT_TRUE(counterAgain->IsStarted());
}

// A section read into a scene where an object on its way out (destroyed, not yet cleaned up)
// still holds the id of a loaded parent: the loaded child hangs below the loaded parent.
TEST_F(ObjectRecordsTest, ALoadedChildTakesTheLoadedParentNotADestroyedObjectOfItsId)
{
    auto* parent = new SaveableGameObject();
    parent->SetName("parent");
    auto* child = new SaveableGameObject();
    child->SetName("child");
    child->GetTransform()->SetParent(parent->GetTransform());
    m_manager->Update(0.0f);
    const int32_t parentId = parent->GetTransform()->GetId();
    const std::vector<uint8_t> saved = Save();

    delete m_manager;
    m_manager = new GameObjectManager();
    auto* leaving = new GameObject("leaving", true, false);
    leaving->GetTransform()->SetId(parentId);
    m_manager->FlushPending();
    GameObject::Destroy(leaving);
    MemoryByteStream in(saved);
    ASSERT_TRUE(m_manager->LoadState(in));
    GameObject* parentAgain = Only("parent");
    GameObject* childAgain = Only("child");
    ASSERT_NE(parentAgain, nullptr);
    ASSERT_NE(childAgain, nullptr);
    EXPECT_EQ(childAgain->GetTransform()->GetParent(), parentAgain->GetTransform());
    m_manager->Update(0.0f);
    EXPECT_EQ(Only("leaving"), nullptr);
    EXPECT_EQ(Only("child"), childAgain);
    EXPECT_EQ(childAgain->GetTransform()->GetParent(), parentAgain->GetTransform());
}

// A section read into a scene where an object made before the read (a singleton of the new
// session, not saved) drew the id of a loaded parent: the loaded child hangs below the loaded
// parent, and the other object keeps no child of the file's.
TEST_F(ObjectRecordsTest, ALoadedChildTakesTheLoadedParentNotAnObjectMadeBeforeTheReadWithItsId)
{
    auto* parent = new SaveableGameObject();
    parent->SetName("parent");
    auto* child = new SaveableGameObject();
    child->SetName("child");
    child->GetTransform()->SetParent(parent->GetTransform());
    m_manager->Update(0.0f);
    const int32_t parentId = parent->GetTransform()->GetId();
    const std::vector<uint8_t> saved = Save();

    delete m_manager;
    m_manager = new GameObjectManager();
    auto* early = new GameObject("early", true, false);
    early->GetTransform()->SetId(parentId);
    m_manager->FlushPending();
    MemoryByteStream in(saved);
    ASSERT_TRUE(m_manager->LoadState(in));
    GameObject* parentAgain = Only("parent");
    GameObject* childAgain = Only("child");
    ASSERT_NE(parentAgain, nullptr);
    ASSERT_NE(childAgain, nullptr);
    EXPECT_EQ(childAgain->GetTransform()->GetParent(), parentAgain->GetTransform());
    EXPECT_TRUE(early->GetTransform()->GetChildren().empty());
    m_manager->Update(0.0f);
    EXPECT_EQ(Only("early"), early);
    EXPECT_EQ(childAgain->GetTransform()->GetParent(), parentAgain->GetTransform());
}

TEST_F(ObjectRecordsTest, AnObjectThatIsNotUpdatableWritesAnEmptyIdentityFrame)
{
    std::unique_ptr<GameObject> marker(new GameObject("marker", false, false));
    marker->SetForceSaveable(true);
    const std::vector<uint8_t> saved = Save();
    ASSERT_GE(saved.size(), 8u);
    Bytes frame;
    frame.I32(static_cast<int32_t>(saved.size()));
    // The record and the identity frame end together: the frame holds its end position alone.
    EXPECT_TRUE(std::equal(frame.Get().begin(), frame.Get().end(), saved.end() - 4));
    EXPECT_TRUE(std::equal(frame.Get().begin(), frame.Get().end(), saved.begin() + 8));
}

TEST_F(ObjectRecordsTest, TheTagsOfARecordReplaceTheObjectsOwn)
{
    auto* tagged = new TestTaggedObject();
    tagged->GetTags().clear();
    tagged->AddTag(HashString("stored"));
    const std::vector<uint8_t> saved = Save();
    ASSERT_TRUE(LoadFresh(saved));
    ASSERT_EQ(m_manager->GetObjects().size(), 1u);
    const GameObject* loaded = m_manager->GetObjects().front();
    EXPECT_EQ(typeid(*loaded), typeid(TestTaggedObject));
    EXPECT_TRUE(loaded->HasTag(HashString("stored")));
    EXPECT_FALSE(loaded->HasTag(HashString("fresh")));
}

TEST_F(ObjectRecordsTest, UnknownClassesAreLoggedAndSteppedOver)
{
    Bytes b;
    b.I32(0).I32(3);
    b.Begin().Str("SaveableGameObject");
    b.Str("first").U8(1).U8(1).I32(0);
    b.F32(0).F32(0).F32(0).F32(0).F32(0.5f).F32(0.5f);
    b.I32(0).I32(-1).F32(0).F32(0).F32(0).F32(1).F32(1).U8(0);
    b.I32(3);
    b.Begin().U8(1).Str("NoSuchBehaviour").Str("").Str("").U64(0).Str("whatever it held").End();
    b.Begin().U8(1).Str("TestVerboseBehaviour").Str("").Str("").U64(0).U8(1).I32(1).I32(2).I32(3).End();
    b.Begin().U8(1).Str("TestCounterBehaviour").Str("").Str("").U64(0).U8(1).I32(77).End();
    b.U8(1).U8(1).U8(0).I32(1);
    b.Begin().U64(1).U8(0).End();
    b.End();
    b.Begin().Str("NoSuchObject").Str("whatever it held").End();
    AppendPlain(b, "GameObject", "third", 1, false);

    testsupport::CoreLogCapture log;
    ASSERT_TRUE(LoadFresh(b.Get()));
    EXPECT_EQ(Logged(log, "GameObject::LoadState: Can't spawn 'NoSuchBehaviour'"), 1);
    EXPECT_EQ(Logged(log, "GameObjectManager::LoadState: Can't spawn 'NoSuchObject'"), 1);
    GameObject* first = Only("first");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetBehaviours().size(), 2u);
    ASSERT_NE(first->GetComponent<TestCounterBehaviour>(), nullptr);
    EXPECT_EQ(first->GetComponent<TestCounterBehaviour>()->counter, 77);
    ASSERT_NE(Only("third"), nullptr);
    EXPECT_FALSE(Only("third")->IsSaveable());
}

TEST_F(ObjectRecordsTest, ABrokenFrameEndsTheSectionWithALogLine)
{
    // End positions of the first record: before its own field, at it, backwards, past the end.
    const std::vector<uint8_t> good = CrateSection(SaveVersion::kCurrent);
    const int32_t ends[] = {0, 8, 10, -4, static_cast<int32_t>(good.size()) + 1, 0x7fffffff};
    for (int32_t end : ends)
    {
        SCOPED_TRACE(end);
        std::vector<uint8_t> bytes = good;
        PutInt(bytes, kCrateEnd, end);
        testsupport::CoreLogCapture log;
        EXPECT_FALSE(LoadFresh(bytes));
        EXPECT_EQ(Logged(log, "GameObjectManager::LoadState: object record 0 ends outside the stream"), 1);
        EXPECT_TRUE(m_manager->GetObjects().empty());
        EXPECT_FALSE(m_manager->IsLoading());
    }
}

TEST_F(ObjectRecordsTest, ABrokenBehaviourFrameFailsOnlyItsObject)
{
    Bytes b;
    b.I32(7).I32(2);
    AppendCrate(b, SaveVersion::kCurrent);
    AppendPlain(b, "SaveableGameObject", "second", 4, true);
    std::vector<uint8_t> bytes = b.Get();
    // The crate's behaviour record claims to end before it began.
    PutInt(bytes, kCrateBehaviourEnd, 0);

    testsupport::CoreLogCapture log;
    EXPECT_TRUE(LoadFresh(bytes));
    EXPECT_EQ(Logged(log, "GameObject::LoadState: a behaviour record of 'crate' ends outside the stream"), 1);
    EXPECT_EQ(Logged(log, "GameObjectManager:LoadState: Can`t load state for 'SaveableGameObject'"), 1);
    EXPECT_NE(Only("second"), nullptr);
}

TEST_F(ObjectRecordsTest, CountsBeyondTheStreamAreRefused)
{
    struct Case
    {
        size_t at;
        int32_t count;
        bool sectionLoads;
        const char* line;
    };
    const Case cases[] = {
        {4, 0x7fffffff, false,
         "GameObjectManager::LoadState: the section claims 2147483647 objects, more than the stream holds"},
        {4, -1, false, "GameObjectManager::LoadState: the section claims -1 objects, more than the stream holds"},
        {kCrateTagCount, 0x10000000, true,
         "GameObject::LoadState: 'crate' claims 268435456 tags, more than the stream holds"},
        {kCrateBehaviourCount, 1000, true,
         "GameObject::LoadState: 'crate' claims 1000 behaviours, more than the stream holds"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> bytes = CrateSection(SaveVersion::kCurrent);
        PutInt(bytes, c.at, c.count);
        testsupport::CoreLogCapture log;
        EXPECT_EQ(LoadFresh(bytes), c.sectionLoads);
        EXPECT_EQ(Logged(log, c.line), 1);
    }
}

TEST_F(ObjectRecordsTest, AnEmptyOrCutSectionFails)
{
    EXPECT_FALSE(LoadFresh({}));
    EXPECT_FALSE(LoadFresh({1, 0, 0, 0}));
    const std::vector<uint8_t> whole = CrateSection(SaveVersion::kCurrent);
    // Cut inside the class name: the record's end lies beyond what is left.
    testsupport::CoreLogCapture log;
    EXPECT_FALSE(LoadFresh(std::vector<uint8_t>(whole.begin(), whole.begin() + 20)));
    EXPECT_EQ(Logged(log, "GameObjectManager::LoadState: object record 0 ends outside the stream"), 1);
}
