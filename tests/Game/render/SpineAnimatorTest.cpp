// The skeletal animation catalogue: its entries, look-ups, instances made by name or by path, the
// equipment skin table and the per-frame update of the registered instances.
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TextForms.h"

#include <algorithm>
#include <string>

namespace
{
using spinetest::SpineFixture;

// Writes XML and CSV data files into the fixture's folder and checks what
// SpineAnimator::Instance() makes of them. The files come first and the instance is asked for
// afterwards; a test that wants other files calls ReleaseInstance in between, or it would go on
// with what was already read. Instances made from the catalogue are held in Ref, so a test decides
// when one dies and can watch it leave the registered list.
class SpineAnimatorTest : public SpineFixture
{
protected:
    // Wraps the entries in the list's root element, so an empty string still gives a readable list
    // without entries, while a broken entry breaks the whole document.
    void Catalogue(const std::string& entries)
    {
        dir.Write("data/voduv_resources.xml", "<resources/>");
        dir.Write("data/SpineAnimations.xml", "<animations>" + entries + "</animations>");
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const Ref<SpineAnimation>& r : SpineAnimator::Instance()->GetResources())
            out.emplace_back(r->name.Text().c_str());
        return out;
    }
};

// Lets go of another instance when told that its own animation ended.
struct Releaser
{
    // Drops the reference from inside the update that reports the end. When it is the last one,
    // the instance is destroyed while the catalogue is still going through its list.
    void Completed(int32_t) { victim.Reset(); }
    Ref<SpineAnimationEntity> victim;
};

TEST_F(SpineAnimatorTest, EntriesLookUpsAndInstancesByNameOrPath)
{
    // Four entries for four outcomes: a plain one, a disabled one, one whose name differs from the
    // first only by case, and one without a file. The scale of 3 tells the two figures apart in a
    // look-up.
    Catalogue(
        R"(<figure path="spine/figure" json="figure.json"/><old path="spine/figure" json="figure.json"><disabled/></old>
        <Figure path="spine/figure" json="figure.json" scale="3"/><ghost path="spine/none" json="none.json"/>)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"figure", "Figure", "ghost"}));
    SpineAnimator* catalogue = SpineAnimator::Instance();
    ASSERT_NE(catalogue->FindResource(HashString("FIGURE")), nullptr);
    EXPECT_FLOAT_EQ(catalogue->FindResource(HashString("FIGURE"))->scale, 1.0f) << "the first of the name";
    EXPECT_EQ(catalogue->FindResource(HashString("")), nullptr);
    EXPECT_EQ(catalogue->FindAnimation(HashString("old")), nullptr);

    // The second argument decides on registration: 0 puts the instance in the list the update goes
    // through, 1 leaves it to its owner. The count of 2 further down is a and ghost.
    Ref<SpineAnimationEntity> a = catalogue->CreateEntity(HashString("figure"), 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetResource(), catalogue->FindResource(HashString("figure")));
    Ref<SpineAnimationEntity> ghost = catalogue->CreateEntity(HashString("ghost"), 0);
    ASSERT_TRUE(ghost) << "an entry without its file stays in the catalogue";
    EXPECT_FALSE(ghost->EnsureLoaded());
    EXPECT_FALSE(catalogue->CreateEntity(HashString("swim"), 0));
    EXPECT_FALSE(catalogue->CreateEntityByName("old", 0)) << "the disabled name is tried as a path";
    // A name the catalogue does not know is taken as folder plus json file, and backslashes do as
    // well as slashes. The resource made for it gets no entry, so the catalogue stays at three.
    Ref<SpineAnimationEntity> byPath = catalogue->CreateEntityByName("spine\\figure\\figure.json", 1);
    ASSERT_TRUE(byPath);
    EXPECT_TRUE(byPath->EnsureLoaded());
    EXPECT_EQ(byPath->GetResource()->GetRefCount(), 1) << "the instance holds the path's resource alone";
    EXPECT_EQ(catalogue->GetResources().size(), 3u);
    EXPECT_EQ(catalogue->GetEntities().size(), 2u) << "the path instance was not registered";
    // The list holds no counted reference: if it did, this reset would not destroy the instance
    // and the count would stay at 2.
    a.Reset();
    EXPECT_EQ(catalogue->GetEntities().size(), 1u) << "a destroyed instance leaves the list";
}

// A mod keeps its entries in an "animations" list under a root of its own; laid over the game's
// list it becomes a child list, whose entries join the game's after them (read as one entry it
// hid every skeleton of the game, and the start menu's figure with them).
TEST_F(SpineAnimatorTest, AModsListLaidOverTheGamesAddsItsEntriesAfterThem)
{
    // The inner list stands between two entries, and lantern comes out between them: nested
    // entries are read where they stand, not gathered at the end. Disabling works inside the inner
    // list too.
    Catalogue(R"(<figure path="spine/figure" json="figure.json"/>
        <animations><lantern path="spine/figure" json="figure.json"/><old path="p" json="j"><disabled/></old>
        </animations><ghost path="spine/none" json="none.json"/>)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"figure", "lantern", "ghost"}));
    // A document whose root holds the list, as a mod's file alone reads.
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<root><animations><bird path="b" json="b.json"/></animations></root>)"));
    SpineAnimator::ReleaseInstance();
    Catalogue("");
    SpineAnimator::Instance()->LoadFrom(document.GetRoot().Element());
    EXPECT_EQ(Names(), (std::vector<std::string>{"bird"}));
}

TEST_F(SpineAnimatorTest, AMissingOrBrokenCatalogueIsEmpty)
{
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(SpineAnimator::Instance()->GetEquipSkins().empty());
    SpineAnimator::ReleaseInstance();
    Catalogue("<figure path=");
    EXPECT_TRUE(Names().empty());
}

TEST_F(SpineAnimatorTest, EquipmentSkinsKeepTheFirstThirdAndSecondColumns)
{
    // The text mixes \r\n, \n and a last line without an end. Of the four lines after the header,
    // short has two fields and is dropped, while last has four and loses the extra one, so three
    // rows remain. An empty middle field, as in boots, is kept as an empty name.
    dir.Write(SpineAnimator::kEquipSkinsFile,
              "kind;male;female\r\nhelmet;helm_m;helm_f\r\nboots;;boots_f\nshort;x\nlast;a;b;extra");
    const std::vector<SpineAnimator::EquipSkins>& rows = SpineAnimator::Instance()->GetEquipSkins();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, "helmet");
    EXPECT_EQ(rows[0].third, "helm_f");
    EXPECT_EQ(rows[0].second, "helm_m");
    EXPECT_EQ(rows[1].key, "boots");
    EXPECT_EQ(rows[1].third, "boots_f");
    EXPECT_EQ(rows[1].second, "");
    EXPECT_EQ(rows[2].key, "last") << "the last line is read without a line end";
    EXPECT_EQ(rows[2].third, "b");
}

TEST_F(SpineAnimatorTest, EveryFormOfTheSkinTableGivesTheSameRowsAndTellsOnceWhatItCouldNotUse)
{
    // The rows read, and the lines logged about the skin table with their levels.
    const auto read = [&](const std::string& bytes, std::vector<std::pair<int, std::string>>& logged) {
        SpineAnimator::ReleaseInstance();
        dir.Write(SpineAnimator::kEquipSkinsFile, bytes);
        // The capture has to exist before the table is asked for below, since reading the table is
        // what logs.
        testsupport::CoreLogCapture captured;
        std::vector<std::string> rows;
        for (const SpineAnimator::EquipSkins& row : SpineAnimator::Instance()->GetEquipSkins())
            rows.push_back(row.key + "|" + row.second + "|" + row.third);
        for (size_t i = 0; i < captured.lines.size(); ++i)
            if (captured.lines[i].find(SpineAnimator::kEquipSkinsFile) != std::string::npos)
                logged.emplace_back(captured.levels[i], captured.lines[i]);
        return rows;
    };
    const std::string file = "Data file 'data/equip_skins.csv'";
    const std::string fields = "3 fields separated by ';': name;male skin;female skin";
    const std::string bare = "names without quotes, tabs or spaces around them";
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> rows;
        int level; // -1: nothing is logged
        std::string says;
    } cases[] = {
        {"a short line and an empty one",
         "kind;male;female\nhelmet;helm_m;helm_f\nshort;x\n\nboots;;boots_f\n",
         {"helmet|helm_m|helm_f", "boots||boots_f"},
         CoreServices::kInfo,
         file + ": 1 line not used as written: line 3 (expected " + fields + ")"},
        {"a spreadsheet's quotes",
         "\"kind\";\"male\";\"female\"\n\"helmet\";\"helm_m\";\"helm_f\"\nboots;boots_m;boots_f\n",
         {"\"helmet\"|\"helm_m\"|\"helm_f\"", "boots|boots_m|boots_f"},
         CoreServices::kInfo,
         file + ": 1 line not used as written: line 2 (expected " + bare + ")"},
        {"a tab after ';'",
         "kind;male;female\nhelmet;\thelm_m;helm_f\n",
         {"helmet|\thelm_m|helm_f"},
         CoreServices::kInfo,
         file + ": 1 line not used as written: line 2 (expected " + bare + ")"},
        {"',' separators",
         "kind,male,female\nhelmet,helm_m,helm_f\nboots,boots_m,boots_f\n",
         {},
         CoreServices::kError,
         file + " gives no skin row; 2 lines not used as written: lines 2, 3 (expected " + fields + ")"},
        {"only the header", "kind;male;female\n", {}, CoreServices::kError, file + " gives no skin row"},
        {"an empty file", "", {}, CoreServices::kError, file + " gives no skin row"},
    };
    // Each text is tried in every form TextForms gives, with the same rows and message expected.
    // Whole lists are compared, so a second message about the skin table fails as much as a
    // missing one.
    for (const auto& c : cases)
        for (const testsupport::TextForm& form : testsupport::TextForms(c.text))
        {
            std::vector<std::pair<int, std::string>> logged;
            EXPECT_EQ(read(form.bytes, logged), c.rows) << c.what << ", " << form.name;
            std::vector<std::pair<int, std::string>> expected;
            if (c.level >= 0)
                expected.emplace_back(c.level, c.says);
            EXPECT_EQ(logged, expected) << c.what << ", " << form.name;
        }
}

TEST_F(SpineAnimatorTest, TheUpdateAdvancesRegisteredInstancesAndSurvivesTheirDestruction)
{
    Catalogue(R"(<figure path="spine/figure" json="figure.json"/>)");
    SpineAnimator* catalogue = SpineAnimator::Instance();
    Ref<SpineAnimationEntity> a = catalogue->CreateEntity(HashString("figure"), 0);
    Ref<SpineAnimationEntity> b = catalogue->CreateEntity(HashString("figure"), 0);
    Ref<SpineAnimationEntity> c = catalogue->CreateEntity(HashString("figure"), 0);
    Ref<SpineAnimationEntity> alone = catalogue->CreateEntity(HashString("figure"), 1);
    for (SpineAnimationEntity* e : {a.Get(), b.Get(), c.Get(), alone.Get()})
    {
        e->SetAlwaysUpdate(true);
        ASSERT_TRUE(e->SetAnimationByName(String("attack"), false));
    }
    // b's end lets go of a, the instance before it: c moves into b's place and waits a frame.
    Releaser releaser{a};
    // The releaser now holds the last reference to a, so its Reset will destroy the instance and
    // not just lower a count.
    a.Reset();
    b->SetCompletionListener(new Container<Releaser, void(int32_t)>(&releaser, &Releaser::Completed));
    // Traced over the list: a is at 0, b at 1, c at 2. While b is updated, a leaves and the other
    // two slide to 0 and 1; the loop goes on at 2 and finds the end, so c gets no time.
    catalogue->Update(0.7f);
    EXPECT_EQ(catalogue->GetEntities().size(), 2u);
    EXPECT_FLOAT_EQ(b->GetTime(), 0.7f);
    EXPECT_FLOAT_EQ(c->GetTime(), 0.0f) << "skipped for the frame";
    EXPECT_FLOAT_EQ(alone->GetTime(), 0.0f) << "not registered: its owner updates it";
    // c gets this step alone; the 0.7 it missed is not made up for, and its time is 0.1 rather
    // than 0.8.
    catalogue->Update(0.1f);
    EXPECT_FLOAT_EQ(c->GetTime(), 0.1f);
}

// A world's start reads every skeleton of the catalogue and its pictures: the first instance of a
// kind made afterwards, in play, opens no file and makes no picture.
TEST_F(SpineAnimatorTest, LoadSkeletonsReadsEveryEntryAheadOfItsFirstInstance)
{
    dir.Write("spine/broken/broken.json", "{\"bones\": [");
    Catalogue(R"(<figure path="spine/figure" json="figure.json"/><ghost path="spine/none" json="none.json"/>
        <broken path="spine/broken" json="broken.json"/>)");
    SpineAnimator* catalogue = SpineAnimator::Instance();
    SpineAnimation* figure = catalogue->FindResource(HashString("figure"));
    SpineAnimation* broken = catalogue->FindResource(HashString("broken"));
    ASSERT_TRUE(figure && broken);
    ASSERT_FALSE(figure->IsLoaded()) << "the catalogue alone reads no skeleton";

    catalogue->LoadSkeletons();
    EXPECT_TRUE(figure->IsLoaded());
    EXPECT_FALSE(broken->Exists()) << "a broken file is marked missing, as its first instance would have marked it";
    for (const char* picture : {"body", "arm", "cloak"})
        EXPECT_NE(std::find(engine.created.begin(), engine.created.end(), u"spine/figure/" + Utf8ToWideString(picture)),
                  engine.created.end())
            << picture;

    const int opens = engine.opens;
    const size_t pictures = engine.created.size();
    for (const char* name : {"figure", "ghost", "broken"})
    {
        Ref<SpineAnimationEntity> instance = catalogue->CreateEntity(HashString(name), 1);
        ASSERT_TRUE(instance) << name;
        // ghost and broken still give an instance, yet fail to load. The failure is remembered,
        // since no file is opened again for them.
        EXPECT_EQ(instance->EnsureLoaded(), std::string(name) == "figure") << name;
    }
    EXPECT_EQ(engine.opens, opens) << "no skeleton file is read in play";
    EXPECT_EQ(engine.created.size(), pictures) << "no picture is made in play";

    catalogue->LoadSkeletons();
    EXPECT_EQ(engine.opens, opens) << "a second world's start finds them read";
}
} // namespace
