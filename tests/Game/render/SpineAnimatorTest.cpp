// The skeletal animation catalogue: its entries, look-ups, instances made by name or by path, the
// equipment skin table and the per-frame update of the registered instances.
#include "core/Container.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TextForms.h"

namespace
{
using spinetest::SpineFixture;

class SpineAnimatorTest : public SpineFixture
{
protected:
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
    void Completed(int32_t) { victim.Reset(); }
    Ref<SpineAnimationEntity> victim;
};

TEST_F(SpineAnimatorTest, EntriesLookUpsAndInstancesByNameOrPath)
{
    Catalogue(
        R"(<figure path="spine/figure" json="figure.json"/><old path="spine/figure" json="figure.json"><disabled/></old>
        <Figure path="spine/figure" json="figure.json" scale="3"/><ghost path="spine/none" json="none.json"/>)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"figure", "Figure", "ghost"}));
    SpineAnimator* catalogue = SpineAnimator::Instance();
    ASSERT_NE(catalogue->FindResource(HashString("FIGURE")), nullptr);
    EXPECT_FLOAT_EQ(catalogue->FindResource(HashString("FIGURE"))->scale, 1.0f) << "the first of the name";
    EXPECT_EQ(catalogue->FindResource(HashString("")), nullptr);
    EXPECT_EQ(catalogue->FindAnimation(HashString("old")), nullptr);

    Ref<SpineAnimationEntity> a = catalogue->CreateEntity(HashString("figure"), 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetResource(), catalogue->FindResource(HashString("figure")));
    Ref<SpineAnimationEntity> ghost = catalogue->CreateEntity(HashString("ghost"), 0);
    ASSERT_TRUE(ghost) << "an entry without its file stays in the catalogue";
    EXPECT_FALSE(ghost->EnsureLoaded());
    EXPECT_FALSE(catalogue->CreateEntity(HashString("swim"), 0));
    EXPECT_FALSE(catalogue->CreateEntityByName("old", 0)) << "the disabled name is tried as a path";
    Ref<SpineAnimationEntity> byPath = catalogue->CreateEntityByName("spine\\figure\\figure.json", 1);
    ASSERT_TRUE(byPath);
    EXPECT_TRUE(byPath->EnsureLoaded());
    EXPECT_EQ(byPath->GetResource()->GetRefCount(), 1) << "the instance holds the path's resource alone";
    EXPECT_EQ(catalogue->GetResources().size(), 3u);
    EXPECT_EQ(catalogue->GetEntities().size(), 2u) << "the path instance was not registered";
    a.Reset();
    EXPECT_EQ(catalogue->GetEntities().size(), 1u) << "a destroyed instance leaves the list";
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

TEST_F(SpineAnimatorTest, EveryFormOfTheSkinTableGivesTheSameRowsAndLogsWhatItSkips)
{
    const auto read = [&](const std::string& bytes, std::vector<std::string>& logged) {
        SpineAnimator::ReleaseInstance();
        dir.Write(SpineAnimator::kEquipSkinsFile, bytes);
        testsupport::CoreLogCapture log;
        std::vector<std::string> rows;
        for (const SpineAnimator::EquipSkins& row : SpineAnimator::Instance()->GetEquipSkins())
            rows.push_back(row.key + "|" + row.second + "|" + row.third);
        for (const std::string& line : log.lines)
            if (line.find("Skin table") != std::string::npos)
                logged.push_back(line);
        return rows;
    };
    for (const testsupport::TextForm& form :
         testsupport::TextForms("kind;male;female\nhelmet;helm_m;helm_f\nshort;x\n\nboots;;boots_f\n"))
    {
        std::vector<std::string> logged;
        EXPECT_EQ(read(form.bytes, logged), (std::vector<std::string>{"helmet|helm_m|helm_f", "boots||boots_f"}))
            << form.name;
        EXPECT_EQ(
            logged,
            std::vector<std::string>{"Skin table 'data/equip_skins.csv' line 3: fewer than three fields; skipped"})
            << form.name;
    }
    for (const testsupport::TextForm& form : testsupport::TextForms("kind;male;female\n"))
    {
        std::vector<std::string> logged;
        EXPECT_TRUE(read(form.bytes, logged).empty()) << form.name;
        EXPECT_EQ(logged, std::vector<std::string>{"Skin table 'data/equip_skins.csv' gives no entries"}) << form.name;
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
    a.Reset();
    b->SetCompletionListener(new Container<Releaser, void(int32_t)>(&releaser, &Releaser::Completed));
    catalogue->Update(0.7f);
    EXPECT_EQ(catalogue->GetEntities().size(), 2u);
    EXPECT_FLOAT_EQ(b->GetTime(), 0.7f);
    EXPECT_FLOAT_EQ(c->GetTime(), 0.0f) << "skipped for the frame";
    EXPECT_FLOAT_EQ(alone->GetTime(), 0.0f) << "not registered: its owner updates it";
    catalogue->Update(0.1f);
    EXPECT_FLOAT_EQ(c->GetTime(), 0.1f);
}
} // namespace
