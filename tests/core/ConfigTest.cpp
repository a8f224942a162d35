// Tuning parameters: every field from a sample file, name matching, number and range forms.
#include "core/Config.h"
#include "core/IXmlDataSource.h"
#include "tests/support/MemoryXmlDataSource.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace
{
struct Field
{
    // Written in lower case, the form names are matched in, and printed when the row's check
    // fails.
    const char* key;
    const char* value;
    // A plain function pointer, to which the table's lambdas convert because they capture nothing;
    // one with a capture would not compile. A new row has to compare the field that its own key
    // fills, with a value no other row uses, or a mix-up between two fields could pass unseen.
    bool (*check)(const Config&);
};

// Each key with a value of its own, so that a key landing in the wrong field shows.
const Field kFields[] = {
    {"fisherskillstep", "0.7", [](const Config& c) { return c.fisherskillstep == 0; }},
    {"loggergrownradius", "1.7", [](const Config& c) { return c.loggergrownradius == 1; }},
    {"playerdefencelevel", "2.7", [](const Config& c) { return c.playerdefencelevel == 2; }},
    {"playerdefenceradius", "3.7", [](const Config& c) { return c.playerdefenceradius == 3; }},
    {"collectguardtime", "4.25", [](const Config& c) { return c.collectguardtime == 4.25f; }},
    {"workerruntotaltimelimit", "5.7", [](const Config& c) { return c.workerruntotaltimelimit == 5; }},
    {"workerrunperpointtimelimit", "6.7", [](const Config& c) { return c.workerrunperpointtimelimit == 6; }},
    {"invalidtasklifetime", "7.25", [](const Config& c) { return c.invalidtasklifetime == 7.25f; }},
    {"chanceofbreak", "8.7", [](const Config& c) { return c.chanceofbreak == 8; }},
    {"directcontrolspeedratio", "9.25", [](const Config& c) { return c.directcontrolspeedratio == 9.25f; }},
    {"satietydecrement", "10.25", [](const Config& c) { return c.satietydecrement == 10.25f; }},
    {"satietydecrementrun", "11.25", [](const Config& c) { return c.satietydecrementrun == 11.25f; }},
    {"breakagaintime", "12.25", [](const Config& c) { return c.breakagaintime == 12.25f; }},
    {"newtreeinterval", "13.25", [](const Config& c) { return c.newtreeinterval == 13.25f; }},
    {"maxtreecountprocent", "14.7", [](const Config& c) { return c.maxtreecountprocent == 14; }},
    {"chanceneartreeprocent", "15.7", [](const Config& c) { return c.chanceneartreeprocent == 15; }},
    {"radiusneartree", "16.7", [](const Config& c) { return c.radiusneartree == 16; }},
    {"treesgrowthtime", "17.25", [](const Config& c) { return c.treesgrowthtime == 17.25f; }},
    {"newtreenearhomeradius", "18.7", [](const Config& c) { return c.newtreenearhomeradius == 18; }},
    {"newtreenearhomechanceprocent", "19.7", [](const Config& c) { return c.newtreenearhomechanceprocent == 19; }},
    {"treesnearhome", "20.7", [](const Config& c) { return c.treesnearhome == 20; }},
    {"newtreenearhomecount", "21.7", [](const Config& c) { return c.newtreenearhomecount == 21; }},
    {"maxtreeheightoverhorizont", "22.7", [](const Config& c) { return c.maxtreeheightoverhorizont == 22; }},
    {"workerfeardistancefromdoor", "23.7", [](const Config& c) { return c.workerfeardistancefromdoor == 23; }},
    {"housechecktime", "24.25", [](const Config& c) { return c.housechecktime == 24.25f; }},
    {"housecheckcount", "25.7", [](const Config& c) { return c.housecheckcount == 25; }},
    {"houseeffectfor", "26.7", [](const Config& c) { return c.houseeffectfor == 26; }},
    {"houseminarea", "27.7", [](const Config& c) { return c.houseminarea == 27; }},
    {"resttimeinterval", "28.25", [](const Config& c) { return c.resttimeinterval == 28.25f; }},
    {"respawnworkertimeinterval", "29.25", [](const Config& c) { return c.respawnworkertimeinterval == 29.25f; }},
    {"respawnworkertimefreq", "30.25", [](const Config& c) { return c.respawnworkertimefreq == 30.25f; }},
    {"doagaintime", "31.25", [](const Config& c) { return c.doagaintime == 31.25f; }},
    {"eatbetweentime", "32.25", [](const Config& c) { return c.eatbetweentime == 32.25f; }},
    {"dynamicrevalidtime", "33.25", [](const Config& c) { return c.dynamicrevalidtime == 33.25f; }},
    {"eventvalidtimebattle", "34.25", [](const Config& c) { return c.eventvalidtimebattle == 34.25f; }},
    {"eventvalidtimebuildhouse", "35.25", [](const Config& c) { return c.eventvalidtimebuildhouse == 35.25f; }},
    {"eventvalidtimecrashhouse", "36.25", [](const Config& c) { return c.eventvalidtimecrashhouse == 36.25f; }},
    {"eventvalidtimehunger", "37.25", [](const Config& c) { return c.eventvalidtimehunger == 37.25f; }},
    {"eventrepeat", "38.25", [](const Config& c) { return c.eventrepeat == 38.25f; }},
    {"daytime", "39.25", [](const Config& c) { return c.daytime == 39.25f; }},
    {"nighttime", "40.25", [](const Config& c) { return c.nighttime == 40.25f; }},
    {"risefalltime", "41.25", [](const Config& c) { return c.risefalltime == 41.25f; }},
    {"blocksize", "43.7", [](const Config& c) { return c.blocksize == 43; }},
    {"debugpath", "logs/path44", [](const Config& c) { return c.debugpath == "logs/path44"; }},
    {"autosavetime", "45.25", [](const Config& c) { return c.autosavetime == 45.25f; }},
    {"housetotemradius", "46.7", [](const Config& c) { return c.housetotemradius == 46; }},
    {"waterslowdown", "47.25", [](const Config& c) { return c.waterslowdown == 47.25f; }},
    {"mraindownfall", "48-49", [](const Config& c) { return c.mraindownfall == vec2i(48, 49); }},
    {"raindownfall", "49-50", [](const Config& c) { return c.raindownfall == vec2i(49, 50); }},
    {"stormdownfall", "50-51", [](const Config& c) { return c.stormdownfall == vec2i(50, 51); }},
    {"itemscollectdistance", "51.7", [](const Config& c) { return c.itemscollectdistance == 51; }},
    {"givemetaskdistance", "52.7", [](const Config& c) { return c.givemetaskdistance == 52; }},
    {"pathcalciterations", "53.7", [](const Config& c) { return c.pathcalciterations == 53; }},
    {"pathcalccount", "54.7", [](const Config& c) { return c.pathcalccount == 54; }},
    {"pathcalcwarehousesmax", "55.7", [](const Config& c) { return c.pathcalcwarehousesmax == 55; }},
    {"blinktime", "56.25", [](const Config& c) { return c.blinktime == 56.25f; }},
    {"blinkcount", "57.7", [](const Config& c) { return c.blinkcount == 57; }},
    {"resourcesize", "58.7", [](const Config& c) { return c.resourcesize == 58; }},
    {"maxmonoreseat", "59.7", [](const Config& c) { return c.maxmonoreseat == 59; }},
    {"maxinseqdigcount", "60.7", [](const Config& c) { return c.maxinseqdigcount == 60; }},
    {"nofallheight", "61.7", [](const Config& c) { return c.nofallheight == 61; }},
    {"grovemaxnumber", "62.7", [](const Config& c) { return c.grovemaxnumber == 62; }},
    {"grovebetweendistance", "63.7", [](const Config& c) { return c.grovebetweendistance == 63; }},
    {"stormwidth", "64-65", [](const Config& c) { return c.stormwidth == vec2i(64, 65); }},
    {"rainwidth", "65-66", [](const Config& c) { return c.rainwidth == vec2i(65, 66); }},
    {"mrainwidth", "66-67", [](const Config& c) { return c.mrainwidth == vec2i(66, 67); }},
    {"stormspeed", "67.25", [](const Config& c) { return c.stormspeed == 67.25f; }},
    {"rainspeed", "68.25", [](const Config& c) { return c.rainspeed == 68.25f; }},
    {"mrainspeed", "69.25", [](const Config& c) { return c.mrainspeed == 69.25f; }},
    {"liftcapacity", "70.7", [](const Config& c) { return c.liftcapacity == 70; }},
    {"pausegrownplant", "71.25", [](const Config& c) { return c.pausegrownplant == 71.25f; }},
    {"grownnewplanttime", "72.25", [](const Config& c) { return c.grownnewplanttime == 72.25f; }},
    {"grownnewplantdistance", "73.7", [](const Config& c) { return c.grownnewplantdistance == 73; }},
    {"fearlistvalidtime", "74.25", [](const Config& c) { return c.fearlistvalidtime == 74.25f; }},
    {"fearlistchangetaskcount", "75.7", [](const Config& c) { return c.fearlistchangetaskcount == 75; }},
    {"fearexcludetasktime", "76.25", [](const Config& c) { return c.fearexcludetasktime == 76.25f; }},
    {"manarestoretime", "77.7", [](const Config& c) { return c.manarestoretime == 77; }},
    {"healtrestoretime", "78.7", [](const Config& c) { return c.healtrestoretime == 78; }},
    {"defaultmagicportaltime", "79.7", [](const Config& c) { return c.defaultmagicportaltime == 79; }},
    {"radiusspeechnotool", "80.7", [](const Config& c) { return c.radiusspeechnotool == 80; }},
    {"cancelmisscount", "81.7", [](const Config& c) { return c.cancelmisscount == 81; }},
    {"mountainbase", "82-83", [](const Config& c) { return c.mountainbase == vec2i(82, 83); }},
    {"mountainmaxheight", "83-84", [](const Config& c) { return c.mountainmaxheight == vec2i(83, 84); }},
    {"mountainelevation", "84-85", [](const Config& c) { return c.mountainelevation == vec2i(84, 85); }},
    {"mountaindirtheight", "85-86", [](const Config& c) { return c.mountaindirtheight == vec2i(85, 86); }},
    {"mountainrockbase", "86-87", [](const Config& c) { return c.mountainrockbase == vec2i(86, 87); }},
    {"hillbase", "87-88", [](const Config& c) { return c.hillbase == vec2i(87, 88); }},
    {"hillmaxheight", "88-89", [](const Config& c) { return c.hillmaxheight == vec2i(88, 89); }},
    {"hillelevation", "89-90", [](const Config& c) { return c.hillelevation == vec2i(89, 90); }},
    {"tcoldline", "90.7", [](const Config& c) { return c.tcoldline == 90; }},
    {"tnormalline", "91.7", [](const Config& c) { return c.tnormalline == 91; }},
    {"thotline", "92.7", [](const Config& c) { return c.thotline == 92; }},
    {"minmoneystart", "93.7", [](const Config& c) { return c.minmoneystart == 93; }},
    {"generosityratio", "94.7", [](const Config& c) { return c.generosityratio == 94; }},
    {"greeddegree", "95.7", [](const Config& c) { return c.greeddegree == 95; }},
    {"worldscrollspeed", "96.7", [](const Config& c) { return c.worldscrollspeed == 96; }},
    {"treefelledtime", "97.25", [](const Config& c) { return c.treefelledtime == 97.25f; }},
    {"beholderonblocks", "98.7", [](const Config& c) { return c.beholderonblocks == 98; }},
    {"diarymaxviewquests", "99.7", [](const Config& c) { return c.diarymaxviewquests == 99; }},
    {"predefinedroomsareaprocent", "100.25", [](const Config& c) { return c.predefinedroomsareaprocent == 100.25f; }},
    {"shopstuffspawnintervalinrecipes", "101.7",
     [](const Config& c) { return c.shopstuffspawnintervalinrecipes == 101; }},
    {"questactivatedelay", "102.25", [](const Config& c) { return c.questactivatedelay == 102.25f; }},
    {"skillscrollproportion", "103.7", [](const Config& c) { return c.skillscrollproportion == 103; }},
    {"pathrecalcradius", "104.7", [](const Config& c) { return c.pathrecalcradius == 104; }},
    {"monsterscrashmaxcount", "105.7", [](const Config& c) { return c.monsterscrashmaxcount == 105; }},
    {"techtreev2baseprocent", "106.25", [](const Config& c) { return c.techtreev2baseprocent == 106.25f; }},
    {"houseoutblocksdurabilityratio", "107.25",
     [](const Config& c) { return c.houseoutblocksdurabilityratio == 107.25f; }},
    {"skilltaskmincount", "108.7", [](const Config& c) { return c.skilltaskmincount == 108; }},
    {"pointandclickradius", "109.7", [](const Config& c) { return c.pointandclickradius == 109; }},
};

// The body's elements become direct children of the root, which is the level Config reads;
// parameters wrapped in a further element are passed over.
std::string ParamXml(const std::string& body) { return "<world>" + body + "</world>"; }

// Builds a Config from XML text. The new Config becomes the shared instance, so callers use the
// returned pointer without deleting it and finish with ReleaseInstance. The document is local and
// gone on return, so the fields, the debugpath text included, must not point into it.
Config* Parsed(const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    // Empty text leaves TinyXML without a root element, so RootElement gives null and the
    // constructor has to accept that.
    return new Config(doc.RootElement());
}

// Name and value go into the attributes unescaped, so neither may hold a double quote, an
// ampersand or an angle bracket.
std::string Param(const char* name, const char* value)
{
    return std::string("<param name=\"") + name + "\" value=\"" + value + "\"/>";
}
} // namespace

TEST(Config, EveryFieldFromASampleFile)
{
    // Ties the table to Config: a key added there without a row here, or a row without a key,
    // makes the counts differ and stops the test before a value is looked at.
    ASSERT_EQ(std::size(kFields), static_cast<size_t>(Config::KeyCount()));
    std::string body;
    for (const Field& f : kFields)
        body += Param(f.key, f.value);
    Config* c = Parsed(ParamXml(body));
    EXPECT_EQ(IInstance<Config>::Instance(), c);
    // The checks run only once the whole text has been read, so a parameter that overwrites the
    // field of an earlier one is caught as well.
    for (const Field& f : kFields)
        EXPECT_TRUE(f.check(*c)) << f.key;
    // This field has no row in the table because it is derived from three others: 40.25 + 39.25 +
    // 2 * 41.25 = 162. The rise and fall time counts twice.
    EXPECT_FLOAT_EQ(c->fulldaytime, (c->nighttime + c->daytime) + 2 * c->risefalltime);
    // Without this the instance would outlive the test and still hold the sample values when the
    // next one starts.
    IInstance<Config>::ReleaseInstance();
}

TEST(Config, EmptyInstanceHasDefinedValues)
{
    // No root element at all: nothing is read, so what the fields hold here comes from
    // construction alone. Numbers and ranges must be zero and the text empty, not whatever the
    // memory held before.
    Config* c = Parsed("");
    EXPECT_EQ(c->blocksize, 0);
    EXPECT_EQ(c->daytime, 0.0f);
    EXPECT_EQ(c->hillbase, vec2i(0, 0));
    EXPECT_EQ(c->debugpath, "");
    EXPECT_EQ(c->fulldaytime, 0.0f);
    // Read through the shared instance instead of the returned pointer, as code without a pointer
    // of its own would do.
    EXPECT_EQ(IInstance<Config>::Instance()->pathcalccount, 0);
    IInstance<Config>::ReleaseInstance();
}

TEST(Config, NamesAreLowerCasedAndMatchedExactly)
{
    // Each element tries one rule. Capitals in a name are lowered before matching, but the space
    // after pathcalccount is not trimmed, so that name matches no field and the 5 is dropped. An
    // element without a name and one with an unknown name are passed over, and the parameters
    // after them are still read.
    Config* c = Parsed(ParamXml(Param("BlockSize", "60") + Param("pathcalccount ", "5") + "<param value=\"3\"/>" +
                                Param("unknown", "1") + Param("nighttime", "1") + Param("nighttime", "300")));
    EXPECT_EQ(c->blocksize, 60);
    EXPECT_EQ(c->pathcalccount, 0);
    EXPECT_EQ(c->nighttime, 300.0f); // the later element wins
    IInstance<Config>::ReleaseInstance();
}

TEST(Config, IntegerAndRangeForms)
{
    struct IntCase
    {
        const char* value;
        int expected;
    };
    // Whole numbers are cut toward zero, so -3.9 gives -3 and not -4. Text that is no number gives
    // 0, and 1e12, too large for an int, is held at the top end, 2147483647, instead of
    // overflowing.
    for (IntCase k : {IntCase{"12.7", 12}, {"-3.9", -3}, {"abc", 0}, {"1e12", 2147483647}})
    {
        // A new Config is made on each pass and takes over as the shared instance, so c is used
        // only until the next one is made.
        Config* c = Parsed(ParamXml(Param("blocksize", k.value)));
        EXPECT_EQ(c->blocksize, k.expected) << k.value;
    }
    struct RangeCase
    {
        const char* value;
        vec2i expected;
    };
    // Unlike the whole-number fields, range ends are rounded: 2.5-3.5 gives 3 and 4, where cutting
    // would give 2 and 3. A single number fills both ends. The dash only separates, so -5 is not
    // negative but reads as 5 for both ends. More than two parts give 0 and 0, while a part that
    // is no number gives 0 for its own end alone, as x-2 does.
    for (RangeCase k : {RangeCase{"3-7", {3, 7}},
                        {"5", {5, 5}},
                        {"2.5-3.5", {3, 4}},
                        {"-5", {5, 5}},
                        {"1-2-3", {0, 0}},
                        {"x-2", {0, 2}}})
    {
        Config* c = Parsed(ParamXml(Param("raindownfall", k.value)));
        EXPECT_EQ(c->raindownfall, k.expected) << k.value;
    }
    // One release serves both loops, because only the last Config made is still the instance by
    // now.
    IInstance<Config>::ReleaseInstance();
}

TEST(Config, WhichElementsAreVisited)
{
    // Parameters below another element are not read.
    Config* c = Parsed(ParamXml("<group>" + Param("blocksize", "60") + "</group>"));
    // Zero is the untouched starting value, so the 60 inside the group was never read.
    EXPECT_EQ(c->blocksize, 0);
    // Elements before the first param are skipped; any tag after it is read like a param.
    c = Parsed(ParamXml("<setting name=\"houseminarea\" value=\"4\"/>" + Param("blocksize", "60") +
                        "<other name=\"houseminarea\" value=\"9\"/>"));
    EXPECT_EQ(c->blocksize, 60);
    // The 9 comes from the element named other: past the first param the tag no longer matters,
    // only the name and value attributes do.
    EXPECT_EQ(c->houseminarea, 9);
    IInstance<Config>::ReleaseInstance();
}

TEST(Config, FullDayAndLoadingByPath)
{
    // Stands in for the disk: files maps a path to its text, so loading by path can be tried
    // without real files.
    auto source = std::make_shared<testsupport::MemoryXmlDataSource>();
    source->files["data/world.xml"] =
        ParamXml(Param("daytime", "600") + Param("nighttime", "300") + Param("risefalltime", "60"));
    // Has to come before the Config is made, since the constructor that takes a path reads the
    // file through the installed source.
    IXmlDataSource::Install(source);
    Config* c = new Config(String("data/world.xml"));
    // 600 + 300 + 2 * 60 = 1020, so the derived length is also worked out when loading by path.
    EXPECT_FLOAT_EQ(c->fulldaytime, 1020.0f);
    // A file that is missing leaves a fresh, empty instance.
    c = new Config(String("data/none.xml"));
    // The 600 loaded just before must not show through: a failed load gives a Config with zeroed
    // fields, which still replaces the earlier one as the shared instance.
    EXPECT_EQ(c->daytime, 0.0f);
    EXPECT_EQ(IInstance<Config>::Instance(), c);
    // The installed source is shared too, so it is taken out again; otherwise later tests would go
    // on reading from this test's two paths.
    IXmlDataSource::Install(nullptr);
    IInstance<Config>::ReleaseInstance();
}
