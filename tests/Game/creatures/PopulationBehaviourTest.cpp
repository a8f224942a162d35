// The population table: reading, drawing by weight, maxima, exhausted tables and resets.
#include "Source/Game/creatures/PopulationBehaviour.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace objtest;

namespace
{
// Builds a population table from XML and checks which unit names it hands out. Make wraps the
// given units in a configuration, attaches the component and runs one update of zero length, after
// which the table can be used. PickKind draws by weight and counts each draw; a unit that reaches
// its maximum leaves the distribution, and ResetCounts brings it back.
class PopulationTest : public ObjectTest
{
protected:
    PopulationBehaviour* Make(const std::string& units)
    {
        auto* object = new GameObject(String("portal"), true, false);
        auto* population = new PopulationBehaviour();
        // The text is set before the component is attached, so it is there when the update lets
        // the component read it.
        population->SetConfigText(String("<config><population>" + units + "</population></config>"));
        object->AddComponent(population);
        m_manager->Update(0.0f);
        return population;
    }
};
} // namespace

TEST_F(PopulationTest, ReadsEveryChildWhateverItsNameWithDefaults)
{
    // The second element lacks weight and count and the third lacks a name, so each default shows
    // once.
    PopulationBehaviour* population =
        Make(R"(<unit value="orc" weight="2" count="3"/><x value="imp"/><unit weight="1.5" count="0"/>)");
    const std::vector<PopulationBehaviour::Unit>& units = population->GetUnits();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].name, "orc");
    EXPECT_FLOAT_EQ(units[0].weight, 2.0f);
    EXPECT_EQ(units[0].maximum, 3);
    EXPECT_EQ(units[1].name, "imp");
    EXPECT_FLOAT_EQ(units[1].weight, 0.0f);
    EXPECT_EQ(units[1].maximum, 999);
    EXPECT_EQ(units[2].name, "");
    // A unit allowed none is left out of the distribution from the start.
    ASSERT_EQ(population->GetDistribution().size(), 2u);
    EXPECT_EQ(population->GetDistribution()[0].name, "orc");
    EXPECT_EQ(population->GetDistribution()[1].name, "imp");
}

TEST_F(PopulationTest, MaximaExhaustTheTableUntilTheCountsAreReset)
{
    PopulationBehaviour* population =
        Make(R"(<u value="orc" weight="1" count="1"/><u value="imp" weight="1" count="2"/>)");
    std::map<std::string, int> drawn;
    // The maxima add up to 1 + 2 = 3, so three draws empty the table in whatever order they fall.
    for (int i = 0; i < 3; ++i)
        ++drawn[population->PickKind()];
    EXPECT_EQ(drawn["orc"], 1);
    EXPECT_EQ(drawn["imp"], 2);
    // Exhausted: the empty name, and nothing is counted.
    EXPECT_EQ(population->PickKind(), "");
    EXPECT_TRUE(population->GetDistribution().empty());
    EXPECT_EQ(population->GetUnits()[0].drawn, 1);
    EXPECT_EQ(population->GetUnits()[1].drawn, 2);

    // The reset zeroes the counts and also rebuilds the distribution.
    population->ResetCounts();
    EXPECT_EQ(population->GetDistribution().size(), 2u);
    EXPECT_EQ(population->GetUnits()[0].drawn, 0);
}

TEST_F(PopulationTest, AUnitWithoutCountIsDrawnNineHundredNinetyNineTimes)
{
    PopulationBehaviour* population = Make(R"(<u value="orc" weight="1"/>)");
    // The default maximum is a real limit, so the draw after these returns the empty name.
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(population->PickKind(), "orc") << i;
    EXPECT_EQ(population->PickKind(), "");
}

TEST_F(PopulationTest, AZeroWeightStaysButIsNotDrawnBesideAPositiveOne)
{
    PopulationBehaviour* population = Make(R"(<u value="never" weight="0"/><u value="orc" weight="0.25"/>)");
    // Drawing 200 times makes it very unlikely that a wrongly drawn zero weight goes unnoticed.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(population->PickKind(), "orc");
    EXPECT_EQ(population->GetDistribution().size(), 2u);
}

TEST_F(PopulationTest, WithoutAPopulationElementNothingIsDrawn)
{
    auto* object = new GameObject(String("portal"), true, false);
    auto* population = new PopulationBehaviour();
    // No configuration text is set here, so the component starts without a table.
    object->AddComponent(population);
    m_manager->Update(0.0f);
    EXPECT_TRUE(population->GetUnits().empty());
    EXPECT_EQ(population->PickKind(), "");
}
