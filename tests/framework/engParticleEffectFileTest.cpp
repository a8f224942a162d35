// Particle effect files: the effect's root element and its "ParticleSystem" elements.
#include "framework/engLog.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleSystem.h"
#include "framework/engXml.h"
#include "tests/framework/AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Point = engParticleSystem::CurvePoint;

// Loads an effect from text; the document stays alive with it.
struct LoadedEffect
{
    // A failed parse is recorded but does not end the constructor, so LoadXml still runs on
    // whatever root the document gives. Its return value is kept rather than checked here, because
    // one test expects it to be false.
    explicit LoadedEffect(const std::string& text)
    {
        EXPECT_TRUE(xml.Parse(text.c_str())) << text;
        result = effect.LoadXml(xml.GetRoot());
    }
    // GetSystem gives null past the last system and this dereferences it, so i must be below the
    // effect's system count.
    const engParticleSystem& System(int i = 0) const { return *effect.GetSystem(i); }

    // Declared before effect so that it is destroyed after it: members go in reverse order, and
    // the effect must not outlive the document it was read from.
    engXml xml;
    engParticleEmitter effect;
    bool result = false;
};

// An effect with a shape and the given particle-system element.
std::string WithSystem(const std::string& system) { return R"(<Effect><Shape Type="point"/>)" + system + "</Effect>"; }

class ParticleEffectFile : public ::testing::Test
{
protected:
    // The collector starts listening once the app exists, and TearDown undoes the two in reverse.
    void SetUp() override
    {
        app = std::make_unique<RecordingApp>();
        engLog::Instance()->AddListener(&heard);
    }
    void TearDown() override
    {
        // The log is reached through a shared instance, while the collector is a member of this
        // fixture. Without this call the log would keep a pointer to a collector destroyed with
        // the test.
        engLog::Instance()->RemoveListener(&heard);
        app.reset();
    }

    LogCollector heard;
    std::unique_ptr<RecordingApp> app;
};
} // namespace

TEST_F(ParticleEffectFile, WithoutShapeTheEffectKeepsItsDefaults)
{
    // With no Shape element the load stops and reports false, but the root's attributes have been
    // taken by then. That is why the name, the preload and the tint hold the file's values below,
    // while the ParticleSystem is not added.
    const LoadedEffect e(R"(<Effect Name="smoke" FramesToPreload="5" color="1|2|3"><Zoom/>)"
                         R"(<ParticleSystem/></Effect>)");
    EXPECT_FALSE(e.result);
    EXPECT_EQ(e.effect.GetSystemCount(), 0);
    EXPECT_EQ(e.effect.GetName(), "smoke");
    EXPECT_EQ(e.effect.GetFramesToPreload(), 5);
    EXPECT_EQ(e.effect.GetTintG(), 2);
    EXPECT_EQ(e.effect.GetChannel(engParticleEmitter::kZoom).Base().GetPoints(), (std::vector<Point>{{0, 100}}))
        << "the channels are not read";
    EXPECT_EQ(e.effect.GetChannel(engParticleEmitter::kEmissionRange).GetValue(0), 360.0f);
    EXPECT_EQ(e.effect.GetEmission().in, 1);
    EXPECT_EQ(e.effect.GetEmission().points, 1);
}

TEST_F(ParticleEffectFile, ReadsTheRootAndShape)
{
    // The root element's name does not matter to the load. The two out-of-form values are
    // deliberate: the Zoom point of 3000 lies above that channel's maximum, and the root's color
    // has two parts instead of three.
    const LoadedEffect e(R"(<Anything Name="fire" Group="world" FramesToPreload="12" LifeTime="90" color="9|8">)"
                         R"(<TintColor r="40" g="50" b="60"/>)"
                         R"(<Shape Type="AreaHollow" In="0" Out="1" EmitAtPoints="1" Points="5" PointsBy="3"/>)"
                         R"(<Zoom><Point x="0" y="50"/><Point x="10" y="3000"/></Zoom>)"
                         R"(<ParticleSystem Name="a"/><ParticleSystem Name="b"/></Anything>)");
    ASSERT_TRUE(e.result);
    EXPECT_EQ(e.effect.GetGroup(), "world");
    EXPECT_EQ(e.effect.GetLifeTime(), 90);
    EXPECT_EQ(e.effect.GetShapeType(), engParticleEmitter::kShapeAreaHollow);
    // A colour of two parts is not used: the tint comes from the child.
    EXPECT_EQ(e.effect.GetTintR(), 40);
    EXPECT_EQ(e.effect.GetTintB(), 60);
    const engParticleEmitter::Emission& em = e.effect.GetEmission();
    EXPECT_EQ(em.in, 0);
    EXPECT_EQ(em.out, 1);
    EXPECT_EQ(em.atPoints, 1);
    EXPECT_EQ(em.points, 5);
    EXPECT_EQ(em.pointsBy, 3);
    // Only y is held to the channel's range of 0 to 2000: the point (10, 3000) becomes (10, 2000)
    // and its x stays 10.
    EXPECT_EQ(e.effect.GetChannel(engParticleEmitter::kZoom).Base().GetPoints(),
              (std::vector<Point>{{0, 50}, {10, 2000}}));
    EXPECT_TRUE(e.effect.GetChannel(engParticleEmitter::kLife).Base().GetPoints().empty())
        << "a channel the file leaves out is an empty curve";
    ASSERT_EQ(e.effect.GetSystemCount(), 2);
    EXPECT_EQ(e.System(1).GetName(), "b");
    EXPECT_EQ(e.System(1).GetOwner(), &e.effect);
    // Asking for an index past the end gives null, which is how a caller can tell that there are
    // no more systems.
    EXPECT_EQ(e.effect.GetSystem(2), nullptr);
}

TEST_F(ParticleEffectFile, ShapeNames)
{
    // The numbers are the values of the shape enumeration. Names match in any letter case, and a
    // name that is unknown or empty falls back to 0, the point.
    const std::pair<const char*, int32_t> cases[] = {{"point", 0},      {"LINE", 1},    {"Circle", 2},
                                                     {"area", 3},       {"ellipse", 4}, {"image", 5},
                                                     {"areahollow", 6}, {"Cone", 0},    {"", 0}};
    for (const auto& [name, shape] : cases)
    {
        const LoadedEffect e(std::string(R"(<E><Shape Type=")") + name + R"("/></E>)");
        EXPECT_EQ(e.effect.GetShapeType(), shape) << name;
    }
}

TEST_F(ParticleEffectFile, FramesToPreloadHasACeiling)
{
    // The value still fits a 32-bit integer, so it is the ceiling that is tested and not a failed
    // number read. The ceiling matters because Start runs this many steps before it returns.
    const LoadedEffect e(R"(<E Name="slow" FramesToPreload="2000000000"><Shape/></E>)");
    EXPECT_EQ(e.effect.GetFramesToPreload(), engParticleEmitter::kMaxFramesToPreload);
    // The 900 is written out here, so this text has to change together with kMaxFramesToPreload.
    EXPECT_TRUE(heard.Heard(u"Particle effect 'slow': FramesToPreload 2000000000 is more than 900"));
}

TEST_F(ParticleEffectFile, ParticleSystemAttributes)
{
    // The attributes are written in forms that need work on reading: the texture has capitals and
    // an extension, pairs are split at the bar, one name is misspelt, and the reference point is
    // given twice with different values.
    const LoadedEffect e(WithSystem(R"(<ParticleSystem Name="s" Texture="FX/Smoke.PNG" drawOffset="3|4" maxnum="10")"
                                    R"( Intense="1" SingleParticle="1" Animated="1" RandomStartFrmae="1")"
                                    R"( AnimSpeed="15" KeepAlign="1" ref="5|6"><RefPoint x="1" y="2"/>)"
                                    R"(<ParticleAngle Type="RANDOM" Specify="12.5" Range="90" Offset="-45"/>)"
                                    R"(</ParticleSystem>)"));
    const engParticleSystem& s = e.System();
    // The name is lowered and its extension dropped, so FX/Smoke.PNG becomes fx/smoke.
    EXPECT_EQ(s.GetTexture(), "fx/smoke");
    EXPECT_EQ(s.GetDrawOffsetX(), 3);
    EXPECT_EQ(s.GetDrawOffsetY(), 4);
    EXPECT_EQ(s.GetMaxNumber(), 10);
    EXPECT_TRUE(s.IsIntense());
    EXPECT_TRUE(s.IsSingleParticle());
    EXPECT_TRUE(s.IsAnimated());
    EXPECT_TRUE(s.HasRandomStartFrame()) << "the old spelling is read when the right one is absent";
    EXPECT_EQ(s.GetAnimSpeed(), 15);
    EXPECT_TRUE(s.GetKeepAlign());
    EXPECT_EQ(s.GetRefX(), 5) << "ref wins over RefPoint";
    EXPECT_EQ(s.GetRefY(), 6);
    EXPECT_EQ(s.GetAngleType(), engParticleSystem::kAngleRandom);
    EXPECT_FLOAT_EQ(s.GetSpecifiedAngle(), 12.5f);
    EXPECT_EQ(s.GetAngleRange(), 90);
    EXPECT_EQ(s.GetAngleOffset(), -45);
}

TEST_F(ParticleEffectFile, ParticleSystemDefaultsAndSmallForms)
{
    struct Case
    {
        const char* system;
        std::string texture;
        // The angle type tells two situations apart: 2 is the constructor's default, kept when
        // there is no ParticleAngle element, and 0 is what an element with no Type or an unknown
        // one gives.
        int32_t offsetX, refX, refY, angleType;
    };
    // A pair is used only when it has exactly two parts, not counting empty ones. So 3|4|5 and 7
    // leave the offset at 0, ref="1" gives way to RefPoint (8, 9), and |-2||6| is read as -2 and
    // 6. One .png is dropped from a.png.png, not both.
    const Case cases[] = {
        {R"(<ParticleSystem/>)", "", 0, 0, 0, engParticleSystem::kAngleSpecify},
        {R"(<ParticleSystem Texture="a.png.png" drawOffset="3|4|5"/>)", "a.png", 0, 0, 0, 2},
        {R"(<ParticleSystem drawOffset="7" ref="1"><RefPoint x="8" y="9"/></ParticleSystem>)", "", 0, 8, 9, 2},
        {R"(<ParticleSystem><ParticleAngle Type="sideways"/></ParticleSystem>)", "", 0, 0, 0, 0},
        {R"(<ParticleSystem><ParticleAngle/></ParticleSystem>)", "", 0, 0, 0, 0},
        {R"(<ParticleSystem drawOffset="|-2||6|"/>)", "", -2, 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        const LoadedEffect e(WithSystem(c.system));
        const engParticleSystem& s = e.System();
        EXPECT_EQ(s.GetTexture(), c.texture) << c.system;
        EXPECT_EQ(s.GetDrawOffsetX(), c.offsetX) << c.system;
        EXPECT_EQ(s.GetRefX(), c.refX) << c.system;
        EXPECT_EQ(s.GetRefY(), c.refY) << c.system;
        EXPECT_EQ(s.GetAngleType(), c.angleType) << c.system;
        EXPECT_FALSE(s.HasRandomStartFrame());
    }
}

TEST_F(ParticleEffectFile, TexturesStayInsideTheDataFolders)
{
    // The names cover a climb out of the folder, an absolute path, a climb hidden behind a valid
    // folder, and a drive letter. Each leaves the texture empty instead of failing the load.
    for (const char* name : {"../secret", "/etc/passwd", "fx/../../up", "c:evil"})
    {
        // The collector gathers lines over the whole test, so it is emptied first to let the count
        // below stand for this name alone.
        heard.lines.clear();
        const LoadedEffect e(WithSystem(std::string(R"(<ParticleSystem Texture=")") + name + R"("/>)"));
        EXPECT_EQ(e.System().GetTexture(), "") << name;
        EXPECT_EQ(heard.lines.size(), 1u) << name;
    }
}

TEST_F(ParticleEffectFile, Gradients)
{
    // The second and third colour keys give one component each. Carrying the rest forward, the
    // keys come out as (10, 20, 30), (100, 20, 30) and (100, 7, 30).
    const LoadedEffect e(
        WithSystem(R"(<ParticleSystem><Colors Repeat="2" ColorType="2" AlphaRepeat="4">)"
                   R"(<Color Time="0" color="10|20|30"/><Color Time="0.5" r="100"/><Color g="7"/>)"
                   R"(<Alpha Time="0" a="300"/><Alpha Time="1"/></Colors></ParticleSystem>)"
                   R"(<ParticleSystem><Colors ColorType="5"/></ParticleSystem><ParticleSystem><Colors ColorType="-1"/>)"
                   R"(</ParticleSystem><ParticleSystem/>)"));
    const engParticleSystem& s = e.System(0);
    EXPECT_EQ(s.GetRepeat(), 2);
    EXPECT_EQ(s.GetColorType(), engParticleSystem::kColorRandomKey);
    EXPECT_EQ(s.GetAlphaRepeat(), 4);
    EXPECT_EQ(s.GetAlphaMode(), 0) << "a file with colours takes alpha from its gradient";
    // Components a key leaves out keep the previous key's; a key without time is at 0.
    const auto& colours = s.GetColorGradient().keys;
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1].r, 100);
    EXPECT_EQ(colours[1].g, 20);
    EXPECT_EQ(colours[2].g, 7);
    EXPECT_EQ(colours[2].b, 30);
    EXPECT_EQ(colours[2].time, 0.0f);
    const auto& alphas = s.GetAlphaGradient().keys;
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[0].alpha, 44) << "the low 8 bits of 300";
    // The second alpha key has no value of its own and takes the stored 44, not the 300 written in
    // the file.
    EXPECT_EQ(alphas[1].alpha, 44);
    EXPECT_EQ(s.GetAlphaGradient().Get(0), 44);

    EXPECT_EQ(e.System(1).GetColorType(), 0) << "5 is no colour type";
    EXPECT_EQ(e.System(2).GetColorType(), 0) << "nor is -1";
    EXPECT_TRUE(e.System(1).GetColorGradient().keys.empty());

    const engParticleSystem& plain = e.System(3);
    EXPECT_EQ(plain.GetAlphaMode(), 1);
    // With no Colors element the gradient is opaque white from the first entry to entry 499, so a
    // plain system shows its picture's own colours.
    EXPECT_EQ(plain.GetColorGradient().Get(0), Color3i(255, 255, 255));
    EXPECT_EQ(plain.GetColorGradient().Get(499), Color3i(255, 255, 255));
    EXPECT_EQ(plain.GetAlphaGradient().Get(250), 255);
}

TEST_F(ParticleEffectFile, Channels)
{
    // A system is given either by SizeX and SizeY with their variations and curves, or by the
    // single Size set as in the second system below. This choice decides IsUniformSize.
    const std::string sizeXY =
        R"(<SizeX><Point x="0" y="30"/></SizeX><SizeXVariation/><SizeXOverLife><Point x="0" y="50"/></SizeXOverLife>)"
        R"(<SizeY><Point x="0" y="70"/></SizeY><SizeYVariation/><SizeYOverLife/>)";
    const LoadedEffect e(WithSystem(
        "<ParticleSystem>" + sizeXY +
        R"(<Weight><Point x="0" y="-5000"/></Weight></ParticleSystem>)"
        R"(<ParticleSystem><Size><Point x="0" y="3"/></Size><SizeVariation/><SizeOverLife/></ParticleSystem>)"));
    const engParticleSystem& xy = e.System(0);
    EXPECT_FALSE(xy.IsUniformSize());
    EXPECT_FLOAT_EQ(xy.Size().GetValue(0), 30);
    // Over-life curves are written in percent and returned as a factor: 50 gives 0.5.
    EXPECT_FLOAT_EQ(xy.Size().GetOverLife(0), 0.5f);
    EXPECT_FLOAT_EQ(xy.Height().GetValue(0), 70);
    EXPECT_FLOAT_EQ(xy.Weight().Base().Evaluate(0), -1000) << "held to the weight's range";
    // Channels the file leaves out: an empty base (0); their other curves keep the defaults.
    EXPECT_EQ(xy.Life().GetValue(0), 0.0f);
    EXPECT_EQ(xy.Visibility().GetPercent(0), 0.0f);
    EXPECT_FLOAT_EQ(xy.Velocity().GetOverLife(0.5f), 1.0f);

    EXPECT_TRUE(e.System(1).IsUniformSize());
    EXPECT_FLOAT_EQ(e.System(1).Size().GetValue(0), 3);
    EXPECT_FLOAT_EQ(e.System(1).Height().GetValue(0), 50) << "the height keeps its default";
}

TEST_F(ParticleEffectFile, ConstructorDefaults)
{
    engParticleEmitter effect;
    struct Case
    {
        engParticleEmitter::Channel channel;
        float value, min, max;
    };
    const Case cases[] = {{engParticleEmitter::kLife, 100, 0, 2000},
                          {engParticleEmitter::kZoom, 100, 0, 2000},
                          {engParticleEmitter::kVisibility, 100, 0, 100},
                          {engParticleEmitter::kEmissionAngle, 0, 0, 360},
                          {engParticleEmitter::kEmissionRange, 360, 0, 360},
                          {engParticleEmitter::kX, 50, 0, 1000},
                          {engParticleEmitter::kY, 50, 0, 1000}};
    for (const Case& c : cases)
    {
        // Compared exactly, which works because the defaults are whole numbers that a float holds
        // without rounding.
        EXPECT_EQ(effect.GetChannel(c.channel).GetValue(0), c.value) << engParticleEmitter::kChannelNames[c.channel];
        EXPECT_EQ(effect.GetChannel(c.channel).BaseRange().min, c.min);
        EXPECT_EQ(effect.GetChannel(c.channel).BaseRange().max, c.max);
    }
    // Made directly with the effect as its owner, not through a file, so these are the
    // constructor's values. Declared after the effect, it is also destroyed before it.
    engParticleSystem s(&effect, "s");
    EXPECT_FLOAT_EQ(s.Life().GetValue(0), 10);
    EXPECT_FLOAT_EQ(s.Number().Base().Evaluate(0), 1);
    EXPECT_FLOAT_EQ(s.Size().Base().Evaluate(0), 50);
    EXPECT_FLOAT_EQ(s.Weight().BaseRange().min, -1000);
    EXPECT_FLOAT_EQ(s.Spin().BaseRange().max, 400);
    EXPECT_FLOAT_EQ(s.Motion().GetOverLife(1), 1);
    EXPECT_EQ(s.GetAngleType(), engParticleSystem::kAngleSpecify);
    EXPECT_TRUE(s.IsUniformSize());
}
