// Particle curves, channels and gradients: evaluation, loading and the lookup tables.
#include "Tarnex/portable/Portable.h"
#include "framework/engParticleSystem.h"
#include "framework/engXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Curve = engParticleSystem::Curve;
using Point = engParticleSystem::CurvePoint;
using Range = engParticleSystem::Range;

// Points go in through AddPoint and so follow its rule: list them outwards, as in ascending x, or
// a point between earlier ones loses its own y.
Curve Make(std::initializer_list<Point> points)
{
    Curve c;
    for (const Point& p : points)
        c.AddPoint(p.x, p.y);
    return c;
}

// A parsed document kept alive for the nodes handed out.
struct Doc
{
    // A document that does not parse is reported with its text, but the test goes on.
    explicit Doc(const std::string& text) { EXPECT_TRUE(xml.Parse(text.c_str())) << text; }
    engXmlNode Root() const { return xml.GetRoot(); }
    engXml xml;
};

// The values the next draws of the engine's generator will give, leaving its state as it was.
std::vector<float> NextDraws(int n)
{
    // Saving and restoring the state turns the draws into a peek: the code under test then gets
    // these same numbers.
    const uint32_t state = EngRandomGetState();
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(EngRandomFloat());
    EngRandomSetState(state);
    return out;
}
} // namespace

TEST(ParticleCurve, Evaluates)
{
    const Curve empty, one = Make({{5, 7}}), two = Make({{0, 10}, {100, 30}});
    struct Case
    {
        const Curve* curve;
        float x, y;
    };
    // An empty curve answers 0 everywhere and a single point answers its y everywhere. Beyond
    // either end the answer is the last point's y, so x = -5 gives 30 and not 10. Between points
    // it is linear: 10 + 20 * 25 / 100 = 15.
    const Case cases[] = {{&empty, -3, 0}, {&empty, 1e6f, 0}, {&one, -100, 7}, {&one, 5, 7},
                          {&one, 900, 7},  {&two, 50, 20},    {&two, 0, 10},   {&two, 100, 30},
                          {&two, -5, 30},  {&two, 150, 30},   {&two, 25, 15}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.curve->Evaluate(c.x), c.y) << c.x;
}

TEST(ParticleCurve, PointsAtOneXDoNotDivideByZero)
{
    Curve c;
    c.AddPoint(0, 5);
    // One point does not yet make a range to be inside of, so the second keeps its own y of 9
    // although it has the same x.
    c.AddPoint(0, 9);
    EXPECT_EQ(c.GetPoints(), (std::vector<Point>{{0, 5}, {0, 9}}));
    const float at = c.Evaluate(0);
    EXPECT_FALSE(std::isnan(at));
    EXPECT_FLOAT_EQ(at, 9) << "a step of no width answers its later point";
    c.AddPoint(10, 20);
    // The segment starts at the later of the two points at 0: halfway from 9 to 20 is 14.5.
    EXPECT_FLOAT_EQ(c.Evaluate(5), 14.5f);
}

TEST(ParticleCurve, AddingInsideTheRangeKeepsTheShape)
{
    Curve c = Make({{0, 10}, {100, 30}});
    EXPECT_EQ(c.AddPoint(50, 999), 1) << "inside: the point takes the curve's value there";
    // An end counts as inside; the point goes after the equal one, whose index is answered.
    EXPECT_EQ(c.AddPoint(100, 0), 2);
    // The curve is kept in order of x, so a point left of all others goes to index 0 and moves the
    // rest up by one.
    EXPECT_EQ(c.AddPoint(-20, 1), 0) << "outside: the point keeps its y";
    EXPECT_EQ(c.GetPoints(), (std::vector<Point>{{-20, 1}, {0, 10}, {50, 20}, {100, 30}, {100, 30}}));
    // Both x and y must match for a point to be found; otherwise the answer is -1.
    EXPECT_EQ(c.FindPoint(50, 20), 2);
    EXPECT_EQ(c.FindPoint(50, 21), -1);
    EXPECT_EQ(Curve().FindPoint(0, 0), -1);
}

TEST(ParticleCurve, LoadsPointsInDescendingOrderWithinTheRange)
{
    const Doc doc(R"(<c><S><Point x="100" y="30"/><Point x="0" y="10"/><Point x="50" y="99"/>)"
                  R"(<Point x="200" y="2500"/><Point x="300" y="2000"/><Point x="400" y="-4"/><Point x="nan" y="1"/>)"
                  R"(<Point x="500" y="nan"/><Point y="7"/></S><E/></c>)");
    Curve c;
    // The result depends on the points being added in document order: x = 100 and x = 0 are there
    // before 50 arrives. Had 50 come while it was still outside the curve, it would have kept its
    // 99.
    ASSERT_TRUE(c.Load(doc.Root(), "S", Range{0, 2000}));
    // (50, 99) falls inside (0..100) and takes 20; 2500 is held to 2000, -4 to 0; the points
    // that are no numbers are left out; a point without x is at 0, inside, and takes 10.
    EXPECT_EQ(c.GetPoints(),
              (std::vector<Point>{{0, 10}, {0, 10}, {50, 20}, {100, 30}, {200, 2000}, {300, 2000}, {400, 0}}));

    // An element that is there but has no points counts as loaded; only a missing element answers
    // false.
    EXPECT_TRUE(c.Load(doc.Root(), "E", Range{0, 10}));
    EXPECT_TRUE(c.GetPoints().empty());
    c.AddPoint(1, 1);
    EXPECT_FALSE(c.Load(doc.Root(), "Missing", Range{0, 10}));
    EXPECT_TRUE(c.GetPoints().empty()) << "a missing element leaves an empty curve";
    EXPECT_EQ(c.Evaluate(3), 0.0f);
}

TEST(ParticleCurve, SavesWhatItLoads)
{
    engXml out;
    engXmlNode root = out.AddDeclaration("c");
    // The points ascend, so each keeps its y, and all lie within the range given to Load, so
    // nothing is clamped. The comparison is exact: the fractions must survive being written as
    // attributes and read back.
    const Curve saved = Make({{0, 1.5f}, {0.25f, 40}, {1, 100}});
    saved.Save(root, "Size");
    Curve loaded;
    ASSERT_TRUE(loaded.Load(root, "Size", Range{0, 200}));
    EXPECT_EQ(loaded.GetPoints(), saved.GetPoints());
}

TEST(ParticleChannel, RandomValuesDrawOncePerCall)
{
    engParticleSystem::Channel1 one({0, 40}, Range{0, 100});
    engParticleSystem::Channel3 three({0, 10}, Range{0, 100}, {0, 6}, Range{0, 100}, Range{0, 200});

    // The draw is peeked anew before each call, because the call itself moves the generator on.
    std::vector<float> r = NextDraws(1);
    // The spread of a one-curve channel is centred on zero and as wide as its value: with 40 it
    // runs from -20 to 20, and a draw of 0.25 gives -10.
    EXPECT_FLOAT_EQ(one.GetSpread(3), r[0] * 40 - 20);
    r = NextDraws(1);
    // GetValue only adds the variation, giving 10 to 16, while GetSpread goes both ways, giving 4
    // to 16.
    EXPECT_FLOAT_EQ(three.GetValue(3), 10 + r[0] * 6);
    r = NextDraws(1);
    EXPECT_FLOAT_EQ(three.GetSpread(3), 10 + (2 * r[0] * 6 - 6));
    EXPECT_EQ(NextDraws(1), NextDraws(1)) << "peeking draws nothing";
    const uint32_t before = EngRandomGetState();
    EXPECT_FLOAT_EQ(one.GetValue(3), 40);
    // The percentage is the value's share of the range: 40 of 100. Over-life values are held as
    // percentages, so the default of 100 answers 1.0.
    EXPECT_FLOAT_EQ(one.GetPercent(3), 0.4f);
    EXPECT_FLOAT_EQ(three.GetOverLife(0.5f), 1.0f);
    EXPECT_EQ(EngRandomGetState(), before) << "plain values draw nothing";
}

TEST(ParticleChannel, LoadsItsElements)
{
    const Doc doc(R"(<s><Size><Point x="0" y="20"/></Size><SizeVariation><Point x="0" y="4"/></SizeVariation>)"
                  R"(<Life><Point x="0" y="3"/></Life>)"
                  R"(<Spin><Point x="0" y="1"/></Spin><SpinVariation/>)"
                  R"(<SpinOverLife><Point x="0" y="10"/><Point x="0.5" y="20"/><Point x="1.5" y="30"/>)"
                  R"(<Point x="2" y="40"/></SpinOverLife></s>)");
    const Range r{0, 2000};
    engParticleSystem::Channel3 size({0, 50}, r, {0, 1}, r, Range{0, 200});
    // Size and SizeVariation without SizeOverLife: false, the over-life curve as it was.
    EXPECT_FALSE(size.LoadXml(doc.Root(), "Size"));
    // A false result does not mean an untouched channel: the elements that were found have already
    // replaced the defaults.
    EXPECT_EQ(size.Base().GetPoints(), (std::vector<Point>{{0, 20}}));
    EXPECT_EQ(size.Variation().GetPoints(), (std::vector<Point>{{0, 4}}));
    EXPECT_EQ(size.OverLife().GetPoints(), (std::vector<Point>{{0, 100}, {1, 100}}));

    engParticleSystem::Channel3 spin({0, 0}, r, {0, 0}, r, Range{-100, 200});
    EXPECT_TRUE(spin.LoadXml(doc.Root(), "Spin"));
    // SpinVariation is present but empty, which counts as found, so loading answers true and the
    // default point is gone.
    EXPECT_TRUE(spin.Variation().GetPoints().empty());
    // The over-life curve ends at 1: the first point beyond moves there, the rest go.
    EXPECT_EQ(spin.OverLife().GetPoints(), (std::vector<Point>{{0, 10}, {0.5f, 20}, {1, 30}}));

    // A missing base empties it and leaves the variation alone; a missing variation is emptied.
    engParticleSystem::Channel2 number({0, 1}, r, {0, 7}, r);
    EXPECT_FALSE(number.LoadXml(doc.Root(), "Number"));
    EXPECT_TRUE(number.Base().GetPoints().empty());
    EXPECT_EQ(number.Variation().GetPoints(), (std::vector<Point>{{0, 7}}));
    engParticleSystem::Channel2 life({0, 1}, r, {0, 7}, r);
    // The base is read although the result is false, as LifeVariation is missing.
    EXPECT_FALSE(life.LoadXml(doc.Root(), "Life"));
    EXPECT_EQ(life.Base().GetPoints(), (std::vector<Point>{{0, 3}}));
    EXPECT_TRUE(life.Variation().GetPoints().empty());

    // Saved and read again, a channel writes all of its curves.
    engXml out;
    engXmlNode root = out.AddDeclaration("s");
    spin.SaveXml(root, "Spin");
    engParticleSystem::Channel3 again({0, 0}, r, {0, 0}, r, Range{-100, 200});
    // Answering true needs all three elements, so the empty variation must have been written too.
    EXPECT_TRUE(again.LoadXml(root, "Spin"));
    EXPECT_EQ(again.OverLife().GetPoints(), spin.OverLife().GetPoints());
}

TEST(ParticleGradient, AlphaEntriesAtBothEndsAndTheMiddle)
{
    engParticleSystem::AlphaGradient g;
    // A key is a value and its time. Entry j of the 500 stands for time j / 500, and fractions are
    // cut off: entry 250 is 127.5 and reads 127, entry 499 is 0.51 and reads 0.
    g.keys = {{255, 0.0f}, {0, 1.0f}};
    g.Rebuild();
    EXPECT_EQ(g.Get(0), 255);
    EXPECT_EQ(g.Get(250), 127);
    EXPECT_EQ(g.Get(499), 0) << "the last entry must not wrap round to 255";
    // The values must never rise along the table, which catches a wrapped or skipped entry
    // anywhere in it.
    for (int j = 1; j < 500; ++j)
        EXPECT_LE(g.Get(j), g.Get(j - 1)) << j;
    EXPECT_EQ(g.Get(-4), 255) << "indices outside read the nearest end";
    EXPECT_EQ(g.Get(9000), 0);
}

TEST(ParticleGradient, ColourKeysFillOnlyTheirSpan)
{
    engParticleSystem::ColorGradient g;
    g.keys = {{10, 20, 30, 0.0f}};
    g.Rebuild();
    for (int j : {0, 250, 499})
        EXPECT_EQ(g.Get(j), Color3i(10, 20, 30)) << "one key fills the table";

    // The first key at 0.5 starts at entry 250. Rebuild does not clear the table, so entries 0 to
    // 249 still hold the colour of the single key before.
    g.keys = {{200, 0, 100, 0.5f}, {0, 200, 100, 1.0f}};
    g.Rebuild();
    EXPECT_EQ(g.Get(0), Color3i(10, 20, 30));
    EXPECT_EQ(g.Get(249), Color3i(10, 20, 30)) << "entries before the first key keep what they held";
    EXPECT_EQ(g.Get(250), Color3i(200, 0, 100));
    EXPECT_NEAR(g.Get(499).r, 0, 1);
    EXPECT_NEAR(g.Get(499).g, 200, 1);
    // Entry 375 is time 0.75, halfway between the two keys, so red and green are both near 100.
    // The tolerance of 1 allows for cut-off fractions.
    const Color3i middle = g.Get(375);
    EXPECT_NEAR(middle.r, 100, 1);
    EXPECT_NEAR(middle.g, 100, 1);
}

TEST(ParticleGradient, EntriesOfTheKeysAreWorkedOutInSinglePrecision)
{
    // 0.005 of 0.01 in single precision is entry 250 (249 in double): the rise over the first
    // pair ends at entry 250, so entry 249 still lies on it.
    engParticleSystem::AlphaGradient g;
    // Times count relative to the last key's, so 0.01 is the end of the table.
    g.keys = {{0, 0.0f}, {255, 0.005f}, {255, 0.01f}};
    g.Rebuild();
    // On the rise to entry 250, entry 248 is 255 * 248 / 250 = 252.96, cut to 252, and entry 249
    // is 253.98, cut to 253.
    EXPECT_EQ(g.Get(248), 252);
    EXPECT_EQ(g.Get(249), 253);
    EXPECT_EQ(g.Get(250), 255);
    EXPECT_EQ(g.Get(499), 255);
}

TEST(ParticleGradient, OddKeysStayInsideTheTable)
{
    struct Case
    {
        const char* what;
        std::vector<engParticleSystem::ColorGradient::Key> keys;
        int entry;
        Color3i expected;
    };
    // Each row names one entry to check. With keys at -1 and 1, entry 0 is at time 0, halfway
    // between them, so 200 gives 100. A last key at or before time 0 must not lead to a division
    // by zero or a negative index; its colour is what the entry reads.
    const Case cases[] = {
        {"components beyond 0..255 are held there", {{300, -20, 128, 0}, {300, -20, 128, 1}}, 100, {255, 0, 128}},
        {"the last key at time 0", {{0, 0, 0, 0}, {90, 90, 90, 0}}, 321, {90, 90, 90}},
        {"the last key before time 0", {{0, 0, 0, 0.5f}, {70, 70, 70, -1}}, 0, {70, 70, 70}},
        {"a key before time 0 starts inside the segment", {{0, 0, 0, -1}, {200, 200, 200, 1}}, 0, {100, 100, 100}},
        {"a key far outside", {{0, 0, 0, -1e30f}, {200, 200, 200, 1}}, 499, {199, 199, 199}},
        {"keys that are no numbers", {{50, 50, 50, NAN}, {60, 60, 60, 1}}, 3, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        engParticleSystem::ColorGradient g;
        g.keys = c.keys;
        g.Rebuild();
        const Color3i got = g.Get(c.entry);
        EXPECT_NEAR(got.r, c.expected.r, 1) << c.what;
        EXPECT_NEAR(got.g, c.expected.g, 1) << c.what;
        EXPECT_NEAR(got.b, c.expected.b, 1) << c.what;
        // The whole table is scanned as well, since a bad key could spoil entries other than the
        // one named in the case.
        for (int j = 0; j < 500; ++j)
        {
            const Color3i e = g.Get(j);
            EXPECT_TRUE(e.r >= 0 && e.r <= 255 && e.g >= 0 && e.g <= 255 && e.b >= 0 && e.b <= 255) << c.what << j;
        }
    }
}
