// The simulation's tuning parameters: fixed, typed fields filled from the "param" elements of
// "data/world.xml" and read as plain fields of the one instance.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <tinyxml.h>

#include <cstdint>

// Holds the tuning values as plain public data that other code reads without accessors. The member
// initialisers start each scalar at zero, and the constructors then differ in where their XML
// comes from: nowhere, a file path or an element that is already parsed. The declarations put no
// limit on a value, so a reader has to cope with zero, with negative numbers and with ranges whose
// bounds are swapped. As the fields are neither private nor const, a write through the shared
// instance is seen by every later reader.
class Config : public IInstance<Config>
{
public:
    // An empty instance: every number 0, every range (0, 0), the text empty.
    Config();
    // Reads the parameter file through the installed XML data source, directly (no mod overlay).
    explicit Config(const String& path);
    // Reads the parameters below an already parsed root element (null reads nothing).
    explicit Config(const TiXmlElement* root);

    // Ranges: x is the first bound, y the second.
    int32_t fisherskillstep = 0;
    int32_t loggergrownradius = 0;
    int32_t playerdefencelevel = 0;
    int32_t playerdefenceradius = 0;
    float collectguardtime = 0.0f;
    int32_t workerruntotaltimelimit = 0;
    int32_t workerrunperpointtimelimit = 0;
    float invalidtasklifetime = 0.0f;
    int32_t chanceofbreak = 0;
    float directcontrolspeedratio = 0.0f;
    float satietydecrement = 0.0f;
    float satietydecrementrun = 0.0f;
    float breakagaintime = 0.0f;
    float newtreeinterval = 0.0f;
    // An integer, so it cannot hold a fraction; predefinedroomsareaprocent, by contrast, is a
    // float.
    int32_t maxtreecountprocent = 0;
    int32_t chanceneartreeprocent = 0;
    int32_t radiusneartree = 0;
    float treesgrowthtime = 0.0f;
    int32_t newtreenearhomeradius = 0;
    int32_t newtreenearhomechanceprocent = 0;
    int32_t treesnearhome = 0;
    int32_t newtreenearhomecount = 0;
    int32_t maxtreeheightoverhorizont = 0;
    int32_t workerfeardistancefromdoor = 0;
    float housechecktime = 0.0f;
    int32_t housecheckcount = 0;
    int32_t houseeffectfor = 0;
    int32_t houseminarea = 0;
    float resttimeinterval = 0.0f;
    float respawnworkertimeinterval = 0.0f;
    float respawnworkertimefreq = 0.0f;
    float doagaintime = 0.0f;
    float eatbetweentime = 0.0f;
    float dynamicrevalidtime = 0.0f;
    float eventvalidtimebattle = 0.0f;
    float eventvalidtimebuildhouse = 0.0f;
    float eventvalidtimecrashhouse = 0.0f;
    float eventvalidtimehunger = 0.0f;
    float eventrepeat = 0.0f;
    float daytime = 0.0f;
    float nighttime = 0.0f;
    float risefalltime = 0.0f;
    float fulldaytime = 0.0f;
    // Starts at 0, and integer division by zero is undefined, so code that divides by it must
    // first be sure that a value was loaded.
    int32_t blocksize = 0;
    // The only text among the fields. It can be empty, so test for that before using it as a path.
    String debugpath;
    float autosavetime = 0.0f;
    int32_t housetotemradius = 0;
    float waterslowdown = 0.0f;
    // The pairs have no initialiser here, unlike the scalars, so their (0, 0) start rests on the
    // constructors and not on this declaration.
    vec2i mraindownfall;
    vec2i raindownfall;
    vec2i stormdownfall;
    int32_t itemscollectdistance = 0;
    int32_t givemetaskdistance = 0;
    int32_t pathcalciterations = 0;
    int32_t pathcalccount = 0;
    int32_t pathcalcwarehousesmax = 0;
    float blinktime = 0.0f;
    int32_t blinkcount = 0;
    int32_t resourcesize = 0;
    int32_t maxmonoreseat = 0;
    int32_t maxinseqdigcount = 0;
    int32_t nofallheight = 0;
    int32_t grovemaxnumber = 0;
    int32_t grovebetweendistance = 0;
    vec2i stormwidth;
    vec2i rainwidth;
    vec2i mrainwidth;
    float stormspeed = 0.0f;
    float rainspeed = 0.0f;
    float mrainspeed = 0.0f;
    int32_t liftcapacity = 0;
    float pausegrownplant = 0.0f;
    float grownnewplanttime = 0.0f;
    int32_t grownnewplantdistance = 0;
    float fearlistvalidtime = 0.0f;
    int32_t fearlistchangetaskcount = 0;
    float fearexcludetasktime = 0.0f;
    // An integer like the next two, whereas times such as resttimeinterval are floats: a fraction
    // assigned here is cut off.
    int32_t manarestoretime = 0;
    int32_t healtrestoretime = 0;
    int32_t defaultmagicportaltime = 0;
    int32_t radiusspeechnotool = 0;
    int32_t cancelmisscount = 0;
    vec2i mountainbase;
    vec2i mountainmaxheight;
    vec2i mountainelevation;
    vec2i mountaindirtheight;
    vec2i mountainrockbase;
    vec2i hillbase;
    vec2i hillmaxheight;
    vec2i hillelevation;
    // This and the next two are independent integers. The class enforces no order between them, so
    // code that compares against them in turn depends on the data.
    int32_t tcoldline = 0;
    int32_t tnormalline = 0;
    int32_t thotline = 0;
    int32_t minmoneystart = 0;
    int32_t generosityratio = 0;
    int32_t greeddegree = 0;
    int32_t worldscrollspeed = 0;
    float treefelledtime = 0.0f;
    int32_t beholderonblocks = 0;
    int32_t diarymaxviewquests = 0;
    float predefinedroomsareaprocent = 0.0f;
    int32_t shopstuffspawnintervalinrecipes = 0;
    float questactivatedelay = 0.0f;
    int32_t skillscrollproportion = 0;
    int32_t pathrecalcradius = 0;
    int32_t monsterscrashmaxcount = 0;
    float techtreev2baseprocent = 0.0f;
    float houseoutblocksdurabilityratio = 0.0f;
    int32_t skilltaskmincount = 0;
    int32_t pointandclickradius = 0;

    // The number of keys the file may set.
    static int KeyCount();

private:
    // Private, so other code cannot run it again on a live instance.
    void Load(const TiXmlElement* root);
};
