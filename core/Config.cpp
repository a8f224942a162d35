// Reading the tuning parameters: each "param" element's name picks one typed field.
#include "core/Config.h"

#include "core/IXmlDataSource.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstring>
#include <variant>

namespace
{
using FieldRef = std::variant<int32_t Config::*, float Config::*, vec2i Config::*, String Config::*>;

// One row ties a parameter name to the Config member it fills. The type of the member pointer held
// in the variant later decides which conversion Load applies, so a row needs no separate type tag.
struct Key
{
    const char* name;
    FieldRef field;
};

// Names here must be lower case, because Load lower-cases the name from the file and then compares
// exactly; a row with a capital letter would never match. Each name should occur once, since the
// search stops at the first hit. A new parameter needs a row here, and its field must have one of
// the four types in FieldRef.
const Key kKeys[] = {
    {"fisherskillstep", &Config::fisherskillstep},
    {"loggergrownradius", &Config::loggergrownradius},
    {"playerdefencelevel", &Config::playerdefencelevel},
    {"playerdefenceradius", &Config::playerdefenceradius},
    {"collectguardtime", &Config::collectguardtime},
    {"workerruntotaltimelimit", &Config::workerruntotaltimelimit},
    {"workerrunperpointtimelimit", &Config::workerrunperpointtimelimit},
    {"invalidtasklifetime", &Config::invalidtasklifetime},
    {"chanceofbreak", &Config::chanceofbreak},
    {"directcontrolspeedratio", &Config::directcontrolspeedratio},
    {"satietydecrement", &Config::satietydecrement},
    {"satietydecrementrun", &Config::satietydecrementrun},
    {"breakagaintime", &Config::breakagaintime},
    {"newtreeinterval", &Config::newtreeinterval},
    {"maxtreecountprocent", &Config::maxtreecountprocent},
    {"chanceneartreeprocent", &Config::chanceneartreeprocent},
    {"radiusneartree", &Config::radiusneartree},
    {"treesgrowthtime", &Config::treesgrowthtime},
    {"newtreenearhomeradius", &Config::newtreenearhomeradius},
    {"newtreenearhomechanceprocent", &Config::newtreenearhomechanceprocent},
    {"treesnearhome", &Config::treesnearhome},
    {"newtreenearhomecount", &Config::newtreenearhomecount},
    {"maxtreeheightoverhorizont", &Config::maxtreeheightoverhorizont},
    {"workerfeardistancefromdoor", &Config::workerfeardistancefromdoor},
    {"housechecktime", &Config::housechecktime},
    {"housecheckcount", &Config::housecheckcount},
    {"houseeffectfor", &Config::houseeffectfor},
    {"houseminarea", &Config::houseminarea},
    {"resttimeinterval", &Config::resttimeinterval},
    {"respawnworkertimeinterval", &Config::respawnworkertimeinterval},
    {"respawnworkertimefreq", &Config::respawnworkertimefreq},
    {"doagaintime", &Config::doagaintime},
    {"eatbetweentime", &Config::eatbetweentime},
    {"dynamicrevalidtime", &Config::dynamicrevalidtime},
    {"eventvalidtimebattle", &Config::eventvalidtimebattle},
    {"eventvalidtimebuildhouse", &Config::eventvalidtimebuildhouse},
    {"eventvalidtimecrashhouse", &Config::eventvalidtimecrashhouse},
    {"eventvalidtimehunger", &Config::eventvalidtimehunger},
    {"eventrepeat", &Config::eventrepeat},
    {"daytime", &Config::daytime},
    {"nighttime", &Config::nighttime},
    {"risefalltime", &Config::risefalltime},
    {"blocksize", &Config::blocksize},
    {"debugpath", &Config::debugpath},
    {"autosavetime", &Config::autosavetime},
    {"housetotemradius", &Config::housetotemradius},
    {"waterslowdown", &Config::waterslowdown},
    {"mraindownfall", &Config::mraindownfall},
    {"raindownfall", &Config::raindownfall},
    {"stormdownfall", &Config::stormdownfall},
    {"itemscollectdistance", &Config::itemscollectdistance},
    {"givemetaskdistance", &Config::givemetaskdistance},
    {"pathcalciterations", &Config::pathcalciterations},
    {"pathcalccount", &Config::pathcalccount},
    {"pathcalcwarehousesmax", &Config::pathcalcwarehousesmax},
    {"blinktime", &Config::blinktime},
    {"blinkcount", &Config::blinkcount},
    {"resourcesize", &Config::resourcesize},
    {"maxmonoreseat", &Config::maxmonoreseat},
    {"maxinseqdigcount", &Config::maxinseqdigcount},
    {"nofallheight", &Config::nofallheight},
    {"grovemaxnumber", &Config::grovemaxnumber},
    {"grovebetweendistance", &Config::grovebetweendistance},
    {"stormwidth", &Config::stormwidth},
    {"rainwidth", &Config::rainwidth},
    {"mrainwidth", &Config::mrainwidth},
    {"stormspeed", &Config::stormspeed},
    {"rainspeed", &Config::rainspeed},
    {"mrainspeed", &Config::mrainspeed},
    {"liftcapacity", &Config::liftcapacity},
    {"pausegrownplant", &Config::pausegrownplant},
    {"grownnewplanttime", &Config::grownnewplanttime},
    {"grownnewplantdistance", &Config::grownnewplantdistance},
    {"fearlistvalidtime", &Config::fearlistvalidtime},
    {"fearlistchangetaskcount", &Config::fearlistchangetaskcount},
    {"fearexcludetasktime", &Config::fearexcludetasktime},
    {"manarestoretime", &Config::manarestoretime},
    {"healtrestoretime", &Config::healtrestoretime},
    {"defaultmagicportaltime", &Config::defaultmagicportaltime},
    {"radiusspeechnotool", &Config::radiusspeechnotool},
    {"cancelmisscount", &Config::cancelmisscount},
    {"mountainbase", &Config::mountainbase},
    {"mountainmaxheight", &Config::mountainmaxheight},
    {"mountainelevation", &Config::mountainelevation},
    {"mountaindirtheight", &Config::mountaindirtheight},
    {"mountainrockbase", &Config::mountainrockbase},
    {"hillbase", &Config::hillbase},
    {"hillmaxheight", &Config::hillmaxheight},
    {"hillelevation", &Config::hillelevation},
    {"tcoldline", &Config::tcoldline},
    {"tnormalline", &Config::tnormalline},
    {"thotline", &Config::thotline},
    {"minmoneystart", &Config::minmoneystart},
    {"generosityratio", &Config::generosityratio},
    {"greeddegree", &Config::greeddegree},
    {"worldscrollspeed", &Config::worldscrollspeed},
    {"treefelledtime", &Config::treefelledtime},
    {"beholderonblocks", &Config::beholderonblocks},
    {"diarymaxviewquests", &Config::diarymaxviewquests},
    {"predefinedroomsareaprocent", &Config::predefinedroomsareaprocent},
    {"shopstuffspawnintervalinrecipes", &Config::shopstuffspawnintervalinrecipes},
    {"questactivatedelay", &Config::questactivatedelay},
    {"skillscrollproportion", &Config::skillscrollproportion},
    {"pathrecalcradius", &Config::pathrecalcradius},
    {"monsterscrashmaxcount", &Config::monsterscrashmaxcount},
    {"techtreev2baseprocent", &Config::techtreev2baseprocent},
    {"houseoutblocksdurabilityratio", &Config::houseoutblocksdurabilityratio},
    {"skilltaskmincount", &Config::skilltaskmincount},
    {"pointandclickradius", &Config::pointandclickradius},
};

// Truncation toward zero that stays defined for values outside the int range.
int32_t TruncateToInt(float v)
{
    // NaN fails both range tests below and would otherwise reach the cast, which is undefined for
    // it.
    if (std::isnan(v))
        return 0;
    // As a float this constant is 2147483648, one above the int maximum. The next lower float is
    // 2147483520, so whatever passes this test fits.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    // The fraction is dropped: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(v);
}
// Each bound of a range rounds half up, in single precision.
int32_t RoundBound(float v) { return TruncateToInt(std::floor(v + 0.5f)); }
} // namespace

// Load does not run here, so fulldaytime is not computed from the other times by this constructor.
Config::Config() = default;

Config::Config(const String& path)
{
    TiXmlDocument doc;
    // Without a current source the document stays empty and has no root element. The result of
    // LoadFile is not looked at; Load receives whatever root there is.
    if (IXmlDataSource* source = IXmlDataSource::Current())
        source->LoadFile(path, doc);
    // The elements belong to the local document and end with it, so Load must copy what it needs
    // and keep no pointer to them.
    Load(doc.RootElement());
}

Config::Config(const TiXmlElement* root) { Load(root); }

// The count follows the table by itself when rows are added or removed.
int Config::KeyCount() { return static_cast<int>(std::size(kKeys)); }

// Only fields named by an element are written; the others keep their values, so loading over a
// filled Config overrides selectively. When a name occurs twice, the later element wins: daytime
// 100 followed by daytime 200 leaves 200. A null root skips the loop but still updates
// fulldaytime.
void Config::Load(const TiXmlElement* root)
{
    const TiXmlElement* first = root ? root->FirstChildElement("param") : nullptr;
    // Every element from the first "param" on is read, whatever its tag.
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement())
    {
        String name = XmlParam::GetString(e, "name", "");
        // This makes the match independent of case for A to Z: "DayTime" finds the row "daytime".
        name.ToLower();
        // The value is read as number, text and pair before the field's type is known; the
        // matching row then uses one of them. Integer fields also go through float, so whole
        // numbers beyond 16777216 can lose their last digits: 16777217 becomes 16777216.
        float number = XmlParam::GetFloat(e, "value", 0.0f);
        String text = XmlParam::GetString(e, "value", "");
        vec2f range = XmlParam::GetVec2f(e, "value", vec2f(0.0f, 0.0f));
        for (const Key& key : kKeys)
        {
            // A name that matches no row runs through the whole table and is ignored without a
            // message.
            if (std::strcmp(name.c_str(), key.name) != 0)
                continue;
            // visit calls the lambda with the member pointer the row holds, and this->*member then
            // names that field in the object being loaded.
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(this->*member)>;
                    // The branches must be chosen at compile time, because the lambda is built for
                    // each of the four types and text could not be assigned to a number. T has its
                    // reference removed, as otherwise no comparison would match. A value of 2.7 is
                    // stored as 2 in an integer field and as 2.7 in a float field, while pair
                    // bounds round: 1.5 becomes 2 and -1.5 becomes -1.
                    if constexpr (std::is_same_v<T, int32_t>)
                        this->*member = TruncateToInt(number);
                    else if constexpr (std::is_same_v<T, float>)
                        this->*member = number;
                    else if constexpr (std::is_same_v<T, vec2i>)
                        this->*member = vec2i(RoundBound(range.x), RoundBound(range.y));
                    else
                        this->*member = text;
                },
                key.field);
            // This leaves the table search only; the outer loop goes on with the next element.
            break;
        }
    }
    // Computed after the loop because the elements may come in any order. risefalltime counts
    // twice: night 300, day 600 and risefalltime 60 give 1020. The table has no row for
    // fulldaytime, so a file can change it only through these three values, and code that alters
    // one of them later must update the sum too.
    fulldaytime = (nighttime + daytime) + (risefalltime + risefalltime);
}
