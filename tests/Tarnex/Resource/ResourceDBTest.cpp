// The resource registry: handle numbering, counts, parents, builtin entries, indexes, messages.
#include "Tarnex/src/Resource/ResourceDB.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "tests/support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Tarnex;
using testsupport::RecordingLogger;

namespace
{
class TestImage : public AbstractEngineResourceT<kResourceImage>
{
};
class TestMaterial : public AbstractEngineResourceT<kResourceMaterial>
{
};

struct ResourceDBTest : ::testing::Test
{
    // The logger has to be declared before the registry, since members are initialised in
    // declaration order and the registry's initialiser uses it.
    std::shared_ptr<RecordingLogger> log = std::make_shared<RecordingLogger>();
    // The proxy puts its tag before each message, which is why the error test below expects lines
    // to begin with "[Resource] ".
    ResourceDB db{std::make_shared<ProxyLogger>(u"[Resource] ", log)};

    std::shared_ptr<TestImage> NewImage() { return std::make_shared<TestImage>(); }
};
} // namespace

TEST_F(ResourceDBTest, HandlesCountFromThousandAndAreNeverReused)
{
    int first = db.Register(NewImage(), Path(u"a.png"));
    EXPECT_EQ(first, 1000);
    EXPECT_TRUE(db.Release(first));
    // The same name is registered again after the release and still gets a new number. An old
    // handle kept by a caller therefore cannot come to mean another resource.
    EXPECT_EQ(db.Register(NewImage(), Path(u"a.png")), 1001);
    // An empty name is accepted without a log line. Such an entry is reachable by handle and type,
    // not by name.
    EXPECT_EQ(db.Register(NewImage(), Path(u"")), 1002);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ResourceDBTest, CountsAndRelease)
{
    auto image = NewImage();
    std::weak_ptr<TestImage> weak = image;
    int h = db.Register(image, Path(u"gfx/a.png"), 0x55);
    // Dropping the local share leaves the registry as the sole owner, so the weak pointer shows
    // exactly when the registry lets go.
    image.reset();
    EXPECT_EQ(db.GetRefCount(h), 1);
    // Registering gave a count of 1 and this makes it 2, so two releases are needed before the
    // entry goes.
    EXPECT_TRUE(db.AddRef(h));
    EXPECT_EQ(db.GetRefCount(h), 2);
    EXPECT_EQ(db.GetFlags(h), 0x55);
    EXPECT_TRUE(db.Release(h));
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(db.Release(h));
    EXPECT_TRUE(weak.expired()) << "the last release drops the registry's share";
    EXPECT_EQ(db.Get(h), nullptr);
    // Once the entry is gone its handle is refused for counting in both directions; it is not
    // revived by AddRef.
    EXPECT_FALSE(db.Release(h));
    EXPECT_FALSE(db.AddRef(h));
    // The name and type indexes must lose the entry together with the handle table, or lookups
    // would return a dead handle.
    std::vector<int> found;
    EXPECT_EQ(db.FindByName(Path(u"gfx/a.png"), found), 0);
    EXPECT_EQ(db.CountByType(kResourceImage), 0);
}

TEST_F(ResourceDBTest, NoResourceAndUnknownHandles)
{
    // The list covers the reserved value, a number in the builtin range, the first number that
    // registration would give, and one far beyond it. In an empty registry all four answer alike,
    // with neutral results.
    for (int h : {ResourceDB::kNoResource, 5, 1000, 123456})
    {
        EXPECT_FALSE(db.Release(h)) << h;
        EXPECT_FALSE(db.AddRef(h)) << h;
        EXPECT_EQ(db.Get(h), nullptr) << h;
        EXPECT_FALSE(db.GetType(h).has_value()) << h;
        EXPECT_FALSE(db.IsType(h, kResourceFile)) << h;
        EXPECT_EQ(db.GetFlags(h), 0) << h;
    }
}

TEST_F(ResourceDBTest, ParentChains)
{
    int page = db.Register(NewImage(), Path(u"atlas.png"));
    // Registering with a parent takes a reference on it, so the page goes from 1 to 2. The child
    // keeps its parent alive even if the caller releases the page first.
    int sub = db.Register(NewImage(), Path(u""), 0, page);
    EXPECT_EQ(db.GetParent(sub), page);
    EXPECT_EQ(db.GetRefCount(page), 2);
    int subsub = db.Register(NewImage(), Path(u""), 0, sub);
    EXPECT_EQ(db.GetRefCount(sub), 2);

    // The page's own handle is still held: releasing the chain leaves it with count 1.
    EXPECT_TRUE(db.Release(sub));
    // The caller's reference to the middle entry is gone, but the child registered under it still
    // holds one, so its count falls from 2 to 1.
    EXPECT_EQ(db.GetRefCount(sub), 1);
    // This single release runs up the chain: the last child reaches 0 and goes, which takes its
    // parent from 1 to 0, which in turn takes the page from 2 to 1. The walk stops there because
    // the page is still held.
    EXPECT_TRUE(db.Release(subsub));
    EXPECT_EQ(db.Get(subsub), nullptr);
    EXPECT_EQ(db.Get(sub), nullptr);
    EXPECT_EQ(db.GetRefCount(page), 1);
    EXPECT_TRUE(db.Release(page));
    EXPECT_EQ(db.Size(), 0u);
}

TEST_F(ResourceDBTest, ParentThatCannotHoldIsIgnored)
{
    ASSERT_TRUE(db.RegisterBuiltin(1, std::make_shared<TestMaterial>(), Path(u"alpha")));
    // An unknown parent does not make the registration fail. The entry is made with no parent, as
    // if none had been given.
    int orphan = db.Register(NewImage(), Path(u""), 0, 4242);
    EXPECT_EQ(db.GetParent(orphan), ResourceDB::kNoResource);
    // A builtin entry is not reference counted and so cannot be held by a child. The link is
    // dropped, and releasing the child leaves the builtin entry untouched.
    int onBuiltin = db.Register(NewImage(), Path(u""), 0, 1);
    EXPECT_EQ(db.GetParent(onBuiltin), ResourceDB::kNoResource);
    EXPECT_TRUE(db.Release(onBuiltin));
    EXPECT_NE(db.Get(1), nullptr);
}

TEST_F(ResourceDBTest, BuiltinEntries)
{
    auto material = std::make_shared<TestMaterial>();
    ASSERT_TRUE(db.RegisterBuiltin(0, material, Path(u"alpha"), 3));
    EXPECT_EQ(db.Get(0), material);
    EXPECT_EQ(db.GetFlags(0), 3);
    // Builtin entries refuse both counting calls and stay in place however often they are
    // released. Emptying the whole registry is what removes them here.
    EXPECT_FALSE(db.Release(0));
    EXPECT_FALSE(db.AddRef(0));
    EXPECT_EQ(db.Get(0), material);
    EXPECT_EQ(db.GetParent(0), ResourceDB::kNoResource);
    EXPECT_EQ(db.Register(NewImage(), Path(u"")), 1000) << "builtin entries take no registered handle";
    // Emptying must clear the indexes along with the entries, so the name and type queries that
    // follow check those separately.
    db.ReleaseAll();
    EXPECT_EQ(db.Get(0), nullptr);
    EXPECT_EQ(db.Size(), 0u);
    EXPECT_EQ(db.CountByType(kResourceMaterial), 0);
    std::vector<int> found;
    EXPECT_EQ(db.FindByName(Path(u"alpha"), found), 0);
    EXPECT_EQ(db.Register(NewImage(), Path(u"")), 1001) << "emptying does not restart the numbering";
}

TEST_F(ResourceDBTest, BuiltinErrorsAreLogged)
{
    // This entry exists so that the last case below collides with handle 2.
    ASSERT_TRUE(db.RegisterBuiltin(2, std::make_shared<TestMaterial>(), Path(u"")));
    struct Case
    {
        int handle;
        std::u16string message;
    };
    // The builtin range ends below 1000, where registered handles begin, so 1000 tests the edge
    // itself. The reserved value -1 tests the lower side.
    const Case cases[] = {
        {1000, u"1000 is outside of builtin range"},
        {5000, u"5000 is outside of builtin range"},
        {ResourceDB::kNoResource, u"-1 is outside of builtin range"},
        {2, u"Resource with handle 2 already registered"},
    };
    for (const Case& c : cases)
    {
        log->lines.clear();
        EXPECT_FALSE(db.RegisterBuiltin(c.handle, std::make_shared<TestMaterial>(), Path(u"x")));
        ASSERT_EQ(log->lines.size(), 1u);
        const std::u16string& text = log->lines[0].text;
        EXPECT_EQ(log->lines[0].level, kLogError);
        // Calling rfind with start position 0 can match at the beginning alone, which makes it a
        // test for a prefix. The line number that follows the file name is left out of the
        // comparison so that edits to the source do not break the test.
        EXPECT_EQ(text.rfind(u"[Resource] ResourceDB.cpp:", 0), 0u) << "tag and source prefix";
        // The length is asserted first, since the subtraction in the next step would wrap for a
        // text shorter than the message.
        ASSERT_GE(text.size(), c.message.size());
        EXPECT_EQ(text.substr(text.size() - c.message.size()), c.message);
    }
    // None of the four refusals may add an entry or replace the one already under handle 2.
    EXPECT_EQ(db.Size(), 1u);
}

TEST_F(ResourceDBTest, NullResourceIsRefused)
{
    EXPECT_EQ(db.Register(nullptr, Path(u"x")), ResourceDB::kNoResource);
    EXPECT_FALSE(db.RegisterBuiltin(3, nullptr, Path(u"x")));
    EXPECT_EQ(db.Size(), 0u);
    // The refused registrations used up no number, so the first good one still gets 1000.
    EXPECT_EQ(db.Register(NewImage(), Path(u"")), 1000);
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_NE(log->lines[0].text.find(u"Register - Argument 'resource' is null"), std::u16string::npos);
}

TEST_F(ResourceDBTest, NameAndTypeIndexes)
{
    int a = db.Register(NewImage(), Path(u"snd/hit.ogg"));
    // A material between the two images gives the images handles 1000 and 1002. A type list
    // therefore has to skip an entry and cannot be a plain range.
    int m = db.Register(std::make_shared<TestMaterial>(), Path(u"other"));
    int b = db.Register(NewImage(), Path(u"snd/hit.ogg"));
    // The list starts with 77 to show that results are added to it. The returned count covers the
    // added handles, so it is 2 although the list then holds three.
    std::vector<int> found{77};
    EXPECT_EQ(db.FindByName(Path(u"snd/hit.ogg"), found), 2);
    EXPECT_EQ(found, (std::vector<int>{77, a, b})) << "appended in ascending order";
    found.clear();
    EXPECT_EQ(db.FindByName(Path(u"missing"), found), 0);
    // An empty name finds nothing and means no wildcard. The churn test further down checks this
    // while unnamed entries exist.
    EXPECT_EQ(db.FindByName(Path(u""), found), 0);
    EXPECT_TRUE(found.empty());

    EXPECT_EQ(db.CountByType(kResourceImage), 2);
    EXPECT_EQ(db.CountByType(kResourceMaterial), 1);
    EXPECT_EQ(db.CountByType(kResourceMusic), 0);
    EXPECT_EQ(db.ListByType(kResourceImage, found), 2);
    EXPECT_EQ(found, (std::vector<int>{a, b}));
    EXPECT_TRUE(db.IsType(m, kResourceMaterial));
    EXPECT_FALSE(db.IsType(m, kResourceImage));
    EXPECT_EQ(db.GetType(a), kResourceImage);

    // Of two entries that share a name and a type, only the released one may leave the indexes.
    db.Release(a);
    found.clear();
    EXPECT_EQ(db.FindByName(Path(u"snd/hit.ogg"), found), 1);
    EXPECT_EQ(found, (std::vector<int>{b}));
    EXPECT_EQ(db.CountByType(kResourceImage), 1);
}

TEST_F(ResourceDBTest, TypedLookup)
{
    int img = db.Register(NewImage(), Path(u""));
    int mat = db.Register(std::make_shared<TestMaterial>(), Path(u""));
    EXPECT_NE(db.GetAs<TestImage>(img), nullptr);
    // The entry exists but its object is of another class, so a typed lookup gives null instead of
    // a wrongly cast pointer.
    EXPECT_EQ(db.GetAs<TestMaterial>(img), nullptr);
    EXPECT_NE(db.GetAs<TestMaterial>(mat), nullptr);
    EXPECT_EQ(db.GetAs<TestImage>(ResourceDB::kNoResource), nullptr);

    // The same without a share: the object itself, or null for another class or no entry.
    EXPECT_EQ(db.Find<TestImage>(img), db.GetAs<TestImage>(img).get());
    // Find hands out a plain pointer that keeps nothing alive. Callers that store one have to ask
    // again after a removal, which the counter in the next test reports.
    EXPECT_EQ(db.Find<TestMaterial>(img), nullptr);
    EXPECT_EQ(db.Find<TestImage>(ResourceDB::kNoResource), nullptr);
    EXPECT_EQ(db.Find<TestImage>(4242), nullptr);
}

TEST_F(ResourceDBTest, RemovalsCountEveryEntryThatGoes)
{
    // Holders of pointers from Find ask again once this moves: every entry that goes counts,
    // the parents a release takes with it and a whole emptying included; nothing else does.
    EXPECT_EQ(db.Removals(), 0u);
    int page = db.Register(NewImage(), Path(u"atlas.png"));
    int sub = db.Register(NewImage(), Path(u""), 0, page);
    int other = db.Register(NewImage(), Path(u""));
    // The extra reference and its release cancel out, 1 to 2 and back to 1, and the next release
    // names an unknown handle. No entry goes in either case.
    db.AddRef(other);
    db.Release(other);
    db.Release(4242);
    EXPECT_EQ(db.Removals(), 0u) << "registering, counting and refused releases keep the pointers";
    db.Release(page);
    EXPECT_EQ(db.Removals(), 0u) << "the page is still held by its sub-image";
    // The sub-image reaches 0 and gives up its hold on the page, whose count is already down to 1.
    // Both entries go in one call, so the counter jumps from 0 to 2.
    db.Release(sub);
    EXPECT_EQ(db.Removals(), 2u) << "the sub-image and the page it held";
    // One entry is left at this point, so emptying the registry adds one to the counter.
    db.ReleaseAll();
    EXPECT_EQ(db.Removals(), 3u);
}

namespace
{
// A resource whose destruction releases another handle, as a parent-owning object might.
class ChainedResource : public AbstractEngineResourceT<kResourceImage>
{
public:
    ChainedResource(ResourceDB& db, int other) : m_db(db), m_other(other) {}
    // This runs inside the registry's own Release of the owning entry, so Release is entered a
    // second time before the first call has returned.
    ~ChainedResource() override { m_db.Release(m_other); }

private:
    // The registry is held by reference, so it has to outlive the resource.
    ResourceDB& m_db;
    int m_other;
};
} // namespace

TEST_F(ResourceDBTest, DestructorMayUseTheRegistry)
{
    int other = db.Register(NewImage(), Path(u"other"));
    // The temporary share passed in is gone after this statement, which leaves the registry with
    // the last one. Releasing the owner then destroys the object, whose destructor releases the
    // other handle, and both entries must be gone when the outer call returns.
    int owner = db.Register(std::make_shared<ChainedResource>(db, other), Path(u"owner"));
    EXPECT_TRUE(db.Release(owner));
    EXPECT_EQ(db.Size(), 0u);
}

TEST_F(ResourceDBTest, NamesAreEnginePaths)
{
    int a = db.Register(NewImage(), Path(u"Sounds\\Hit.OGG"));
    std::vector<int> found;
    // Letter case and the direction of slashes do not matter: both spellings become the same path
    // before they are compared.
    EXPECT_EQ(db.FindByName(Path(u"sounds/hit.ogg"), found), 1);
    EXPECT_EQ(found, (std::vector<int>{a}));
}

TEST_F(ResourceDBTest, TextNamesAreMadeIntoPaths)
{
    int a = db.Register(NewImage(), u"Gfx/Icon.PNG");
    // A builtin entry may be given its name as text too, and it is found through the same name
    // index as registered ones.
    ASSERT_TRUE(db.RegisterBuiltin(7, std::make_shared<TestMaterial>(), u"Additive"));
    std::vector<int> found;
    EXPECT_EQ(db.FindByName(u"gfx/icon.png", found), 1);
    EXPECT_EQ(db.FindByName(Path(u"additive"), found), 1);
    // The two lookups share one list, and each appends its own result. Handle 7 therefore follows
    // 1000: ascending order holds within one lookup, not across several.
    EXPECT_EQ(found, (std::vector<int>{a, 7}));
}

TEST_F(ResourceDBTest, EntriesComingAndGoingKeepEveryAnswerRight)
{
    // A seeded churn of registrations and releases of four types, under a few names, some with a
    // parent, checked after every step against a plain record of what should be there.
    struct Expected
    {
        // A weak pointer is used so that the record does not keep the resource alive itself. If
        // the registry dropped its share too early, a strong pointer here would hide it.
        std::weak_ptr<IEngineResource> resource;
        std::u16string name;
        int type = 0;
        // The count starts at 1 because registering gives the caller one reference.
        int32_t count = 1;
        int32_t flags = 0;
        int parent = ResourceDB::kNoResource;
    };
    std::map<int, Expected> expected;
    // Two of the four names are empty, so about half of the entries are unnamed and must stay out
    // of the name index.
    const std::u16string names[] = {u"", u"a.png", u"b.png", u""};
    // The seed is fixed, so a failing step number can be reproduced by running the test again.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        // Unsigned arithmetic wraps modulo 2 to the 32, which this generator relies on. Its lowest
        // bits repeat in very short cycles, so they are shifted out before the remainder is taken.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const auto release = [&expected](int handle) {
        // The record's own walk up the parent chain.
        for (auto it = expected.find(handle); it != expected.end();)
        {
            // An entry that is still held ends the walk, since its own hold on its parent stays.
            if (--it->second.count > 0)
                break;
            // The parent is copied out before erase, which makes the iterator and the record
            // behind it unusable.
            const int parent = it->second.parent;
            expected.erase(it);
            it = parent == ResourceDB::kNoResource ? expected.end() : expected.find(parent);
        }
    };
    for (int step = 0; step < 600; ++step)
    {
        SCOPED_TRACE(step);
        // Of ten values, 0 to 4 register, 5 to 8 release and 9 adds a reference. An empty record
        // forces a registration, because the other actions need an entry to pick.
        const uint32_t action = next(10);
        if (action < 5 || expected.empty())
        {
            Expected e;
            e.name = names[next(4)];
            e.flags = static_cast<int32_t>(next(100));
            std::shared_ptr<IEngineResource> made;
            // The last kind is a type of no engine resource, whose kept nodes are shared.
            if (const uint32_t kind = next(4); kind == 0)
                made = NewImage();
            else if (kind == 1)
                made = std::make_shared<TestMaterial>();
            else if (kind == 2)
                made = std::make_shared<AbstractEngineResourceT<kResourceSoundChannel>>();
            else
                made = std::make_shared<AbstractEngineResourceT<40>>();
            e.type = made->GetResourceType();
            e.resource = made;
            int parent = ResourceDB::kNoResource;
            // About one new entry in three gets a parent, picked from the live ones, so chains of
            // several levels build up.
            if (!expected.empty() && next(3) == 0)
            {
                auto it = expected.begin();
                std::advance(it, next(static_cast<uint32_t>(expected.size())));
                parent = it->first;
                // The registry will add a reference to the parent during Register, so the record
                // does the same here and the two counts agree afterwards.
                ++it->second.count;
                e.parent = parent;
            }
            const int handle = db.Register(made, Path(e.name), e.flags, parent);
            ASSERT_GE(handle, ResourceDB::kFirstHandle);
            // The record holds live handles, so this catches a number handed out while it is still
            // in use.
            ASSERT_EQ(expected.count(handle), 0u) << "a handle given twice";
            expected.emplace(handle, e);
        }
        else
        {
            auto it = expected.begin();
            std::advance(it, next(static_cast<uint32_t>(expected.size())));
            const int handle = it->first;
            if (action == 9)
            {
                EXPECT_TRUE(db.AddRef(handle));
                ++it->second.count;
            }
            else
            {
                EXPECT_TRUE(db.Release(handle));
                // The record follows the registry's release with its own walk, including parents
                // that go along with the entry.
                release(handle);
            }
        }
        ASSERT_EQ(db.Size(), expected.size());
        std::map<std::u16string, std::vector<int>> byName;
        std::map<int, std::vector<int>> byType;
        // The map is walked in ascending handle order, so the lists built here are ascending too
        // and can be compared directly with what the registry returns.
        for (const auto& [handle, e] : expected)
        {
            EXPECT_EQ(db.GetRefCount(handle), e.count) << handle;
            EXPECT_EQ(db.GetFlags(handle), e.flags) << handle;
            EXPECT_EQ(db.GetParent(handle), e.parent) << handle;
            EXPECT_TRUE(db.IsType(handle, e.type)) << handle;
            // The local share from the registering step is gone by now, so a non-null result means
            // that the registry still owns the object.
            EXPECT_EQ(db.Get(handle), e.resource.lock()) << handle;
            if (!e.name.empty())
                byName[e.name].push_back(handle);
            byType[e.type].push_back(handle);
        }
        for (const std::u16string& name : names)
        {
            std::vector<int> found;
            db.FindByName(Path(name), found);
            // Indexing the map creates an empty list for a name that has no entry at the moment,
            // so absent names are checked as well.
            EXPECT_EQ(found, name.empty() ? std::vector<int>() : byName[name]);
        }
        for (const int type : {static_cast<int>(kResourceImage), static_cast<int>(kResourceMaterial),
                               static_cast<int>(kResourceSoundChannel), 40})
        {
            std::vector<int> listed;
            db.ListByType(type, listed);
            EXPECT_EQ(listed, byType[type]);
            // The count and the listing are checked against the same expected list, so the two
            // cannot drift apart.
            EXPECT_EQ(db.CountByType(type), static_cast<int>(byType[type].size()));
        }
    }
    // What went was let go: no share of a removed resource stays behind.
    db.ReleaseAll();
    EXPECT_EQ(db.Size(), 0u);
}
