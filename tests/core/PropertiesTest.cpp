// Property sets: flags, value records, values against a base, the "properties" text and its
// written form.
#include "core/Properties.h"
#include "core/Random.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>

namespace
{
// Each call fills a new set, so no case sees flags or records left by another.
Properties Parsed(const char* text)
{
    Properties p;
    p.ParseText(text);
    return p;
}
} // namespace

TEST(Properties, FlagsAndOutOfRangeNumbers)
{
    Properties p = Parsed("ladder,ice,exclude_by_name");
    EXPECT_TRUE(p.Has(1, Prop_ladder));
    // The first argument is how many numbers follow. Has is true when one of them is set, HasAll
    // only when each one is.
    EXPECT_TRUE(p.Has(2, Prop_speed, Prop_ice));
    EXPECT_FALSE(p.Has(2, Prop_speed, Prop_water));
    EXPECT_TRUE(p.Has(1, Prop_exclude_by_name));
    EXPECT_TRUE(p.HasAll(2, Prop_ladder, Prop_ice));
    EXPECT_FALSE(p.HasAll(2, Prop_ladder, Prop_speed));
    // 435 is the last property number, so 436 tests the first one past the end. Numbers out of
    // range count as not set instead of being looked up.
    for (int bad : {500, -1, 436})
    {
        EXPECT_FALSE(p.Has(1, bad));
        EXPECT_FALSE(p.HasAll(1, bad));
    }
    // A count larger than the numbers given reads nothing beyond them.
    EXPECT_FALSE(p.Has(5, Prop_speed));
    EXPECT_TRUE(p.HasAll(5, Prop_ice));
    // A count smaller than the numbers given tests only the first ones.
    EXPECT_FALSE(p.Has(1, Prop_speed, Prop_ladder));

    const PropertyEnum some[] = {Prop_water, Prop_ice};
    EXPECT_TRUE(p.HasAnyOf(some, some + 2));
    // The end pointer is not included, so this range holds water alone and the ice behind it is
    // not seen.
    EXPECT_FALSE(p.HasAnyOf(some, some + 1));
    EXPECT_TRUE(p.HasAnyOfList({Prop_sand, Prop_ladder}));
    EXPECT_FALSE(p.HasAnyOfList({}));
}

TEST(Properties, EditingKeepsFlagsAndRecordsTogether)
{
    Properties p;
    p.Set(Prop_door, PropertyValue::DirRight, Properties::KindNone);
    p.Set(Prop_door, PropertyValue::DirLeft, Properties::KindNone);
    ASSERT_EQ(p.Values().size(), 1u);
    // The second Set finds a record for the door and leaves it as it is. 16 is the right direction
    // given first, the same bit that "collide=right" parses to; left would read as 8.
    EXPECT_EQ(p.GetFlags(Prop_door), 16);

    // SetValue keeps the direction bits of the existing record.
    p.SetValue(Prop_door, Properties::KindAbsolute, SimpleVariant(3));
    EXPECT_EQ(p.GetFlags(Prop_door), 16);
    // An absolute value ignores the base, so the 0 passed here does not matter, and -1 would show
    // that no number was found.
    EXPECT_EQ(p.GetFloat(Prop_door, 0, -1), 3.0f);

    // SetValue without a record adds one with bits 0.
    p.SetValue(Prop_speed, Properties::KindPercent, SimpleVariant(50.0f));
    // SetValue has to raise the flag along with adding the record, or Has would deny a property
    // whose value can be read.
    EXPECT_TRUE(p.Has(1, Prop_speed));
    EXPECT_EQ(p.GetFlags(Prop_speed), 0);

    PropertyValue record;
    record.key = Prop_sound;
    record.kind = Properties::KindText;
    record.value = SimpleVariant("thud");
    p.AddValue(record);
    record.value = SimpleVariant("boom");
    p.AddValue(record);
    // AddValue does not replace: the number already has a record, so "thud" stays and "boom" is
    // dropped.
    EXPECT_EQ(p.GetString(Prop_sound), "thud");

    // Numbers out of range are ignored by every editing operation.
    p.Set(static_cast<PropertyEnum>(436), 0, 0);
    p.SetValue(static_cast<PropertyEnum>(-1), 0, SimpleVariant(1));
    record.key = static_cast<PropertyEnum>(900);
    p.AddValue(record);
    // The three are door, speed and sound. Neither the repeated calls nor the numbers out of range
    // added a record.
    EXPECT_EQ(p.Values().size(), 3u);

    p.Remove(Prop_speed);
    EXPECT_FALSE(p.Has(1, Prop_speed));
    EXPECT_EQ(p.Values().size(), 2u);
    // Removing speed takes its flag and its record, and the later records move up while keeping
    // their order. An index into Values() is therefore not valid across a Remove.
    EXPECT_EQ(p.Values()[1].key, Prop_sound);
    p.Remove(Prop_speed);
    EXPECT_EQ(p.Values().size(), 2u);

    // A negative bit pattern reads back sign-extended.
    p.Set(Prop_collide, static_cast<int8_t>(-128), 0);
    // The bits are kept in a signed eight-bit number, so a lone top bit comes back as -128, not
    // 128. Code that compares the result with a mask has to allow for the sign.
    EXPECT_EQ(p.GetFlags(Prop_collide), -128);
}

// Parsing keeps a record for each time a name is given, and reads find the first. Remove clears
// the flag and takes out just the first record, so the later one can then be read although Has is
// false.
TEST(Properties, RemoveOfANumberNamedTwice)
{
    Properties p = Parsed("sound=a,sound=b");
    ASSERT_EQ(p.Values().size(), 2u);
    EXPECT_EQ(p.GetString(Prop_sound), "a");
    p.Remove(Prop_sound);
    EXPECT_FALSE(p.Has(1, Prop_sound));
    EXPECT_EQ(p.GetString(Prop_sound), "b");
}

TEST(Properties, AbsentValuesGiveDefaults)
{
    Properties p = Parsed("ladder,sound=hit");
    // FindValue returns a record even for an absent number, so callers need no null check. Key 0
    // with empty fields is how they tell a miss.
    const PropertyValue& none = p.FindValue(Prop_speed);
    EXPECT_EQ(none.key, 0);
    EXPECT_EQ(none.kind, Properties::KindNone);
    EXPECT_EQ(none.value.type, SimpleVariant::None);
    EXPECT_TRUE(none.kinds.empty());
    EXPECT_TRUE(none.props.empty());
    EXPECT_TRUE(none.name.empty());
    EXPECT_EQ(p.GetString(Prop_speed), "");
    EXPECT_EQ(p.GetStringOr(Prop_speed, "none"), "none");
    EXPECT_EQ(p.GetStringOr(Prop_ladder, "none"), "none"); // a flag has no value text
    EXPECT_EQ(p.GetFlags(Prop_speed), 0);
    EXPECT_EQ(p.GetFloat(Prop_speed, 200, 10), 10.0f);
    EXPECT_EQ(p.GetFloat(Prop_ladder, 200, 10), 10.0f);
    // A text under an absolute kind reads as the default.
    p.SetValue(Prop_sound, Properties::KindAbsolute, SimpleVariant("hit"));
    EXPECT_EQ(p.GetFloat(Prop_sound, 200, 10), 10.0f);
}

// A percentage or multiple is taken of the base: 50% of 200 is 100, x2 of it is 400 and -20% of 50
// is -10. An absolute number leaves the base aside. Texts, colours and bare flags have no such
// number and give the default, 10.
TEST(Properties, ValuesAgainstABase)
{
    struct Case
    {
        const char* text;
        float base;
        float expected;
    };
    const Case cases[] = {
        {"speed=50%", 200, 100},  {"speed=x2", 200, 400}, {"speed=300", 200, 300}, {"speed=2.5", 200, 2.5f},
        {"speed=50%", 0, 0},      {"speed=x2", 0, 0},     {"speed=-20%", 50, -10}, {"speed=hit", 200, 10},
        {"speed=1|2|3", 200, 10}, {"speed", 200, 10},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Parsed(c.text).GetFloat(Prop_speed, c.base, 10), c.expected) << c.text;
}

TEST(Properties, RangesDrawInsideTheirBounds)
{
    Random::Seed(12345u);
    Properties p = Parsed("time=3-7");
    // Both starting values lie outside 3 to 7, on the far side from where they end up, so the
    // first draw replaces them both.
    float lowest = 10, highest = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float v = p.GetFloat(Prop_time, 100, -1);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, 3.0f);
    EXPECT_LE(highest, 7.0f);
    // Checks that draws spread over the whole range and do not bunch in the middle. A strip of 0.1
    // at one end is a fortieth of the width, so about 50 of 2000 even draws fall in it. The fixed
    // seed keeps the outcome the same on every run.
    EXPECT_LT(lowest, 3.1f);
    EXPECT_GT(highest, 6.9f);

    // One draw per read, also when the range is a single number.
    Properties single;
    single.SetWithValue(Prop_time, 0, Properties::KindRange, SimpleVariant(4));
    Random::Seed(99u);
    EXPECT_EQ(single.GetFloat(Prop_time, 0, -1), 4.0f);
    // If the read above drew once, this is the second number after seed 99. The replay below
    // throws the first away and must meet the same one; with no draw in GetFloat the two would
    // differ.
    const uint32_t afterOne = Random::Next();
    Random::Seed(99u);
    Random::Next();
    EXPECT_EQ(Random::Next(), afterOne);
}

// The form of the text alone decides kind and type; the property name matters just for the special
// forms tested further down.
TEST(Properties, ParsesEveryValueForm)
{
    struct Case
    {
        const char* text;
        PropertyEnum key;
        int32_t kind;
        // Type the value must have. The switch below picks the fields to compare by it, so rows
        // with V::None check the key, kind, type and bits alone.
        int32_t tag;
        float x, y, z, w; // numbers of the value, by tag
        const char* str;  // the value text of a String
    };
    using P = Properties;
    using V = SimpleVariant;
    // A dash inside the text makes a range, so 1e-5 is read as 1 to 5 and not as an exponent.
    // Quotes stop that: 'wood-hit' and 'x2' stay texts. With bars, two numbers are a range and
    // three or four a colour; five numbers, or a word among them, leave a text. Whole numbers give
    // a Color255 whose missing fourth is 255, while a decimal point gives a Color1 whose missing
    // fourth is 1.
    const Case cases[] = {
        {"speed=50%", Prop_speed, P::KindPercent, V::Float, 50, 0, 0, 0, ""},
        {"speed=12.5%abc", Prop_speed, P::KindPercent, V::Float, 12.5f, 0, 0, 0, ""},
        {"speed=x1.5", Prop_speed, P::KindMultiple, V::Float, 1.5f, 0, 0, 0, ""},
        {"speed= 2.5 ", Prop_speed, P::KindAbsolute, V::Float, 2.5f, 0, 0, 0, ""},
        {"count=3", Prop_count, P::KindAbsolute, V::Int, 3, 0, 0, 0, ""},
        {"count=3.0", Prop_count, P::KindAbsolute, V::Float, 3, 0, 0, 0, ""},
        {"count=-5", Prop_count, P::KindAbsolute, V::Int, -5, 0, 0, 0, ""},
        {"count=-1.5", Prop_count, P::KindAbsolute, V::Float, -1.5f, 0, 0, 0, ""},
        {"count=-0.0", Prop_count, P::KindAbsolute, V::Float, 0, 0, 0, 0, ""},
        {"count=+", Prop_count, P::KindAbsolute, V::Int, 0, 0, 0, 0, ""},
        {"time=10-20", Prop_time, P::KindRange, V::Vec2, 10, 20, 0, 0, ""},
        {"time=10|20", Prop_time, P::KindRange, V::Vec2, 10, 20, 0, 0, ""},
        {"time=-2-5", Prop_time, P::KindRange, V::Vec2, 2, 5, 0, 0, ""},
        {"time=1e-5", Prop_time, P::KindRange, V::Vec2, 1, 5, 0, 0, ""},
        {"color=255|128|0", Prop_color, P::KindColor, V::Color255, 255, 128, 0, 255, ""},
        {"color=1|2|3|4", Prop_color, P::KindColor, V::Color255, 1, 2, 3, 4, ""},
        {"color=1|0.5|0", Prop_color, P::KindColor, V::Color1, 1, 0.5f, 0, 1, ""},
        {"color=1|2|3|4|5", Prop_color, P::KindText, V::String, 0, 0, 0, 0, "1|2|3|4|5"},
        {"color=1|red", Prop_color, P::KindText, V::String, 0, 0, 0, 0, "1|red"},
        {"sound=hit", Prop_sound, P::KindText, V::String, 0, 0, 0, 0, "hit"},
        {"sound='wood-hit'", Prop_sound, P::KindText, V::String, 0, 0, 0, 0, "wood-hit"},
        {"sound='x2'", Prop_sound, P::KindText, V::String, 0, 0, 0, 0, "x2"},
        {"sound=wood-hit", Prop_sound, P::KindRange, V::Vec2, 0, 0, 0, 0, ""},
        {"sound=   ", Prop_sound, P::KindText, V::String, 0, 0, 0, 0, ""},
        {"sound=", Prop_sound, P::KindNone, V::None, 0, 0, 0, 0, ""},
        {"sound==hit=b", Prop_sound, P::KindText, V::String, 0, 0, 0, 0, "hit"},
        {"=ladder", Prop_ladder, P::KindNone, V::None, 0, 0, 0, 0, ""},
        {"Ladder", Prop_ladder, P::KindNone, V::None, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Properties p = Parsed(c.text);
        // Stops the test before Values()[0] is read from an empty list.
        ASSERT_EQ(p.Values().size(), 1u);
        const PropertyValue& r = p.Values()[0];
        EXPECT_TRUE(p.Has(1, c.key));
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.value.type, c.tag);
        EXPECT_EQ(r.bits, 0);
        switch (c.tag)
        {
        // No row expects 99, so a result that came from the argument and not from the parsed value
        // would fail.
        case V::Int: EXPECT_EQ(r.value.AsInt(99), static_cast<int>(c.x)); break;
        case V::Float:
            EXPECT_EQ(r.value.AsFloat(99), c.x);
            // Negative zero compares equal to zero, so the check above cannot tell them apart. The
            // sign bit is needed for "count=-0.0".
            if (c.x == 0)
            {
                EXPECT_FALSE(std::signbit(r.value.AsFloat(99))); // never a negative zero
            }
            break;
        case V::String: EXPECT_EQ(r.value.text, c.str); break;
        case V::Vec2:
        case V::Color255:
        case V::Color1:
        {
            // A range has just two numbers. A colour is compared over all four, which also covers
            // the fourth one filled in when the text leaves it out.
            const float expected[4] = {c.x, c.y, c.z, c.w};
            for (int i = 0; i < (c.tag == V::Vec2 ? 2 : 4); ++i)
                EXPECT_EQ(r.value.FloatAt(i), expected[i]) << i;
            break;
        }
        default: break;
        }
    }
}

TEST(Properties, ParsesTheSpecialForms)
{
    struct Case
    {
        const char* text;
        PropertyEnum key;
        // Words joined by bars are merged bit by bit: left and down are 8 and 2, giving 10.
        // Repeated, empty and unknown words add nothing, so "right||right" is still 16.
        int bits;
        // Codes in the order of the text. An unknown name is kept as 0, so the list has as many
        // entries as the text has names.
        std::vector<int32_t> kinds;
        // The key decides whether bars split the text. "props" and "skill" take a list, with
        // Prop_none for an unknown name, while "prop" looks up "ladder|ice" as one name and finds
        // nothing.
        std::vector<PropertyEnum> props;
    };
    const Case cases[] = {
        {"door=hatch", Prop_door, 2, {}, {}},
        {"door=door", Prop_door, 8, {}, {}},
        {"door=door_right", Prop_door, 16, {}, {}},
        {"door=door_left", Prop_door, 8, {}, {}},
        {"door=Door", Prop_door, 0, {}, {}},
        {"door= door_right ", Prop_door, 16, {}, {}},
        {"align=left|down", Prop_align, 10, {}, {}},
        {"draw_align=center|up|sideways", Prop_draw_align, 36, {}, {}},
        {"collide=right||right", Prop_collide, 16, {}, {}},
        {"creature=zombie|all", Prop_creature, 0, {0x8C03, 0xFC00}, {}},
        {"exclude=Worker|hatch", Prop_exclude, 0, {0x0001, 0}, {}},
        {"buildonp=ladder", Prop_buildonp, 0, {}, {Prop_ladder}},
        {"prop=ladder|ice", Prop_prop, 0, {}, {Prop_none}},
        {"magic_item=magic_rain", Prop_magic_item, 0, {}, {Prop_magic_rain}},
        {"props=ladder|ice", Prop_props, 0, {}, {Prop_ladder, Prop_ice}},
        {"skill=miner|nonsense", Prop_skill, 0, {}, {Prop_miner, Prop_none}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Properties p = Parsed(c.text);
        ASSERT_EQ(p.Values().size(), 1u);
        const PropertyValue& r = p.Values()[0];
        EXPECT_EQ(r.key, c.key);
        // These forms leave kind and value empty, so GetFloat and GetString find nothing in them.
        // What was parsed is in the bits, kinds or props.
        EXPECT_EQ(r.kind, Properties::KindNone);
        EXPECT_EQ(r.value.type, SimpleVariant::None);
        EXPECT_EQ(p.GetFlags(c.key), c.bits);
        EXPECT_EQ(r.kinds, c.kinds);
        EXPECT_EQ(r.props, c.props);
    }
}

TEST(Properties, ItemsRecordsAndReplacement)
{
    Properties p = Parsed("ladder,speed=50%,,sound=hit");
    // The empty item between the two commas is skipped and leaves no record. The others keep the
    // order of the text.
    ASSERT_EQ(p.Values().size(), 3u);
    EXPECT_EQ(p.Values()[0].key, Prop_ladder);
    EXPECT_EQ(p.Values()[1].key, Prop_speed);
    EXPECT_EQ(p.Values()[2].key, Prop_sound);
    EXPECT_EQ(p.Values()[1].name, "speed");

    // A flag after a valued item carries nothing over.
    p.ParseText("door=door_right,ladder");
    ASSERT_EQ(p.Values().size(), 2u);
    EXPECT_EQ(p.Values()[1].bits, 0);
    EXPECT_EQ(p.Values()[1].kind, Properties::KindNone);
    EXPECT_FALSE(p.Has(1, Prop_speed)); // nothing of the first parse survives
    EXPECT_FALSE(p.Has(1, Prop_sound));

    // Unknown names (a space after a comma included) become number 0 with their flag.
    p.ParseText("ladder, ice,Wobble=3");
    ASSERT_EQ(p.Values().size(), 3u);
    EXPECT_EQ(p.Values()[1].key, Prop_none);
    EXPECT_EQ(p.Values()[1].name, " ice");
    EXPECT_EQ(p.Values()[2].key, Prop_none);
    EXPECT_EQ(p.Values()[2].name, "Wobble");
    EXPECT_TRUE(p.Has(1, Prop_none));
    EXPECT_FALSE(p.Has(1, Prop_ice));

    // An item without a name or a value makes neither a record nor a flag, not even for Prop_none.
    // The ladder parsed first shows that such a text still clears the set.
    for (const char* empty : {"", ",,,", "=", ",=,"})
    {
        p.ParseText("ladder");
        p.ParseText(empty);
        EXPECT_TRUE(p.Values().empty()) << empty;
        EXPECT_FALSE(p.Has(2, Prop_ladder, Prop_none)) << empty;
    }
}

TEST(Properties, ParseReadsTheAttributeOfAnElement)
{
    TiXmlDocument doc;
    doc.Parse("<r><block properties=\"ladder,speed=x2\"/><bare/></r>");
    const TiXmlElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    Properties p;
    p.Parse(root->FirstChildElement("block"));
    EXPECT_TRUE(p.Has(1, Prop_ladder));
    EXPECT_FLOAT_EQ(p.GetFloat(Prop_speed, 10, 0), 20);
    p.Parse(nullptr);
    // A null element leaves the set alone, so the two records from before are still there. An
    // element that lacks the attribute, as below, empties it.
    EXPECT_EQ(p.Values().size(), 2u);
    p.Parse(root->FirstChildElement("bare"));
    EXPECT_TRUE(p.Values().empty());
}

TEST(Properties, TextForm)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    // Percentages, multiples and absolute floats are written with two decimals, whole numbers with
    // none, and range bounds as short as they can be.
    const Case cases[] = {
        {"ladder,speed=50%", "ladder,speed=50.00%"},
        {"speed=x2", "speed=x2.00"},
        {"time=3-7", "time=3-7"},
        {"time=2.5|10", "time=2.5-10"},
        // '-' joins the bounds, so a negative lower bound is written with '|' to read back as it was.
        {"time=-5|5", "time=-5|5"},
        {"time=-2.5|0.5", "time=-2.5|0.5"},
        {"count=12", "count=12"},
        {"count=1.5", "count=1.50"},
        // Texts, colours, directions and lists are written as the bare name.
        {"sound=hit,color=1|2|3,door=hatch,props=ladder|ice", "sound,color,door,props"},
        // Names outside the table have no number to write.
        {"ladder,bogus=3,ice", "ladder,ice"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.text).ToString(), c.written) << c.text;

    // What is written reads back to the same numbers.
    Properties again = Parsed(Parsed("ladder,speed=50%,time=3-7,count=12").ToString().c_str());
    // Writing the set a second time gives the same text, so repeated saving and loading does not
    // change it further.
    EXPECT_EQ(again.ToString(), "ladder,speed=50.00%,time=3-7,count=12");
    EXPECT_FLOAT_EQ(again.GetFloat(Prop_speed, 200, 0), 100);
    const Properties negative = Parsed(Parsed("time=-2.5|0.5").ToString().c_str());
    // Joined by a dash, the text would be "-2.5-0.5", and a leading minus is not kept in that
    // form, as "time=-2-5" shows above. The bar keeps the lower bound negative.
    EXPECT_EQ(negative.FindValue(Prop_time).value.AsVec2f(), vec2f(-2.5f, 0.5f));
}
