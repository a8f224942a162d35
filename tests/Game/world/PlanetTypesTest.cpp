// The planet types of the merged definitions document: numbering, defaults, the mod folder of
// their level files, and the look-ups with their empty answers.
#include "Source/Game/world/PlanetTypes.h"
#include "core/XmlLoader.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryXmlDataSource.h"

#include <gtest/gtest.h>

namespace
{
// Fixture that feeds planet definitions from memory through the same source, loader and singleton
// list that PlanetTypes reads. PlanetTypes and XmlLoader keep their state between calls, so each
// test has to start and end with both released.
class PlanetTypesTest : public ::testing::Test
{
protected:
    void SetUp() override { IXmlDataSource::Install(m_source); }
    void TearDown() override
    {
        // Both singletons go before the source is uninstalled; a list left alive here would answer
        // the next test with this test's planets.
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
    }
    // The planet types of a definitions document with these elements under "planets".
    PlanetTypes* Read(const std::string& planets)
    {
        // Replaces the text of any earlier call. The returned pointer belongs to the singleton, so
        // use it only until the next Read or TearDown.
        m_source->kinds[IXmlDataSource::kTemplates] = "<templates><planets>" + planets + "</planets></templates>";
        XmlLoader::ReleaseInstance();
        PlanetTypes::ReleaseInstance();
        return PlanetTypes::Instance();
    }
    std::vector<int32_t> Ids(const PlanetTypes* types) const
    {
        std::vector<int32_t> ids;
        for (const PlanetType& p : types->GetTypes())
            ids.push_back(p.id);
        return ids;
    }

    // The fixture keeps its own reference beside the installed one, so a test can change the
    // document after SetUp.
    std::shared_ptr<testsupport::MemoryXmlDataSource> m_source = std::make_shared<testsupport::MemoryXmlDataSource>();
};
} // namespace

TEST_F(PlanetTypesTest, APlanetWithoutIdTakesOneMoreThanTheLargestSoFar)
{
    struct Case
    {
        const char* planets;
        // The largest id counts as 1 before any planet is read, so a first planet without an id
        // gets 2. An explicit id may be lower and leaves the largest alone: after 2, 3 and 0 the
        // next is 4. An id that is not a number reads as 0, and the planet after it still gets 2.
        std::vector<int32_t> ids;
    } cases[] = {
        {R"(<planet name="a"/>)", {2}},
        {R"(<planet name="a" id="7"/><planet name="b"/>)", {7, 8}},
        {R"(<planet name="a" id="7"/><planet name="b" id="3"/><planet name="c"/>)", {7, 3, 8}},
        {R"(<planet name="a"/><planet name="b"/><planet name="c" id="0"/><planet name="d"/>)", {2, 3, 0, 4}},
        {R"(<planet name="a" id="x"/><planet name="b"/>)", {0, 2}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(Read(c.planets)), c.ids) << c.planets;
}

TEST_F(PlanetTypesTest, AttributesAndDefaults)
{
    const PlanetTypes* types = Read(R"(<planet id="1" name="Greenvale" temp="mild" fauna="meadow" landscape="plains"
        local="planet_green" use="base" show="false" default="true" file="levels/green.xml" file_hlk="levels/g_mp.xml"/>
        <planet id="2" name="ash"/>)");
    const PlanetType& green = types->GetTypes()[0];
    EXPECT_EQ(green.name.Text(), "Greenvale");
    // The text keeps its capitals while the hash ignores case.
    EXPECT_EQ(green.name.Hash(), HashName("greenvale"));
    EXPECT_EQ(green.temp, "mild");
    EXPECT_EQ(green.fauna, "meadow");
    EXPECT_EQ(green.landscape, "plains");
    EXPECT_EQ(green.local, "planet_green");
    EXPECT_FALSE(green.show);
    EXPECT_TRUE(green.isDefault);
    EXPECT_EQ(green.file, "levels/green.xml");
    EXPECT_EQ(green.fileHlk, "levels/g_mp.xml");
    // Only id and name are given here, so every value below is a default.
    const PlanetType& ash = types->GetTypes()[1];
    EXPECT_EQ(ash.landscape, "hills");
    EXPECT_TRUE(ash.show);
    EXPECT_FALSE(ash.isDefault);
    EXPECT_EQ(ash.file, "levels/default.xml");
    EXPECT_EQ(ash.fileHlk, "levels/default_hearthlink.xml");
}

TEST_F(PlanetTypesTest, LevelFilesOfAModPlanetLieInItsFolder)
{
    // The capture must exist before Read, because the warnings are logged while the document is
    // read.
    testsupport::CoreLogCapture log;
    const PlanetTypes* types = Read(R"(<planet name="a" mod="castle" file="levels/a.xml"/>
        <planet name="b" mod="castle" file_hlk="levels/b_mp.xml"/>
        <planet name="c" mod="../.." file="levels/c.xml"/>
        <planet name="d" file="/etc/passwd" file_hlk="levels/../../x.xml"/>)");
    const std::vector<PlanetType>& p = types->GetTypes();
    EXPECT_EQ(p[0].file, "mods/castle/levels/a.xml");
    EXPECT_EQ(p[0].fileHlk, "levels/default_hearthlink.xml");
    EXPECT_EQ(p[1].file, "levels/default.xml") << "an empty file takes the default without the mod folder";
    EXPECT_EQ(p[1].fileHlk, "mods/castle/levels/b_mp.xml");
    EXPECT_EQ(p[2].file, "levels/c.xml") << "a refused mod name adds no folder";
    EXPECT_EQ(p[3].file, "levels/default.xml");
    EXPECT_EQ(p[3].fileHlk, "levels/default_hearthlink.xml");
    // One warning for the mod name of c and one for each of the two paths of d. Attributes that
    // are simply absent, as in a and b, log nothing.
    EXPECT_EQ(log.Count(CoreServices::kWarning), 3);
}

TEST_F(PlanetTypesTest, LookUpsTakeTheFirstMatchAndAnswerEmptyForAMiss)
{
    // Two planets share id 3, and "ice" and "ICE" share one hash, so the results show that
    // document order decides.
    const PlanetTypes* types = Read(R"(<planet id="3" name="ice" local="planet_ice" temp="cold" fauna="frost"/>
        <planet id="5" name="lava" use="ice" landscape="peaks"/>
        <planet id="3" name="second" local="other"/><planet id="9" name="ICE"/>)");
    EXPECT_EQ(types->FindIdByName(HashName("Ice")), 3);
    EXPECT_EQ(types->FindIdByName(HashName("none")), -1);
    EXPECT_EQ(types->FindByName(HashName("lava")).id, 5);
    EXPECT_EQ(types->FindByName(HashName("none")).name.Text(), "");
    // A miss gives an empty file, not "levels/default.xml": that default belongs to planets read
    // from the document.
    EXPECT_EQ(types->FindByName(HashName("none")).file, "");
    EXPECT_EQ(types->FindNameByHash(HashName("lava")).Text(), "lava");
    EXPECT_EQ(types->FindNameByHash(HashName("none")).Hash(), 0u);
    EXPECT_EQ(types->GetHashedNameById(3).Text(), "ice");
    EXPECT_EQ(types->GetHashedNameById(4).Text(), "");
    // This look-up answers with the local attribute, while GetHashedNameById gives the name
    // itself.
    EXPECT_EQ(types->GetNameById(3), "planet_ice") << "the first planet of a repeated id";
    EXPECT_EQ(types->GetNameById(4), "");
    EXPECT_EQ(types->GetBaseName(5), "ice");
    EXPECT_EQ(types->GetBaseName(3), "ice") << "its own name without use";
    EXPECT_EQ(types->GetBaseName(4), "");
    EXPECT_EQ(types->GetTemp(3), "cold");
    EXPECT_EQ(types->GetFauna(3), "frost");
    EXPECT_EQ(types->GetLandscape(5), "peaks");
    // An unknown id gives an empty text, not the "hills" that a planet without a landscape gets.
    EXPECT_EQ(types->GetLandscape(4), "");
}

TEST_F(PlanetTypesTest, WithoutADocumentTheListIsEmptyAndAReleaseReadsAgain)
{
    // No templates text is set yet; Instance still returns a list, and that empty list is kept
    // until it is released.
    EXPECT_TRUE(PlanetTypes::Instance()->GetTypes().empty());
    m_source->kinds[IXmlDataSource::kTemplates] = R"(<templates><planets><planet name="a"/></planets></templates>)";
    EXPECT_TRUE(PlanetTypes::Instance()->GetTypes().empty()) << "read once";
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    EXPECT_EQ(PlanetTypes::Instance()->GetTypes().size(), 1u);
}
