// The mod registry, data packages and the game's data source: game and mod files merged into the
// creature definitions with inheritance, and the game's own data files read as shipped.
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "tests/framework/EngineFixture.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TextForms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const char* const kEmptyResources = "<resources/>";

// The source tree's content folder (every test program is given the source folder); empty
// without it.
std::filesystem::path ContentFolder()
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    return source ? std::filesystem::path(source) / "content" : std::filesystem::path();
}

// Runs in its own folder, which holds the game's data and the "mods" folder.
class ModDataTest : public EngineFixture
{
protected:
    std::filesystem::path m_previous;
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ModSystem::ClearModList();
        GameXmlDataSource::Install();
    }
    void TearDown() override
    {
        IXmlDataSource::Install(nullptr);
        IInstance<XmlLoader>::ReleaseInstance();
        IInstance<Config>::ReleaseInstance();
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        EngineFixture::TearDown();
    }
    void Mod(const std::string& name, const std::string& file, const std::string& text)
    {
        dir.Write("mods/" + name + "/data/voduv_resources.xml", kEmptyResources);
        dir.Write("mods/" + name + "/" + file, text);
    }
    static std::string Print(const TiXmlElement* e)
    {
        if (!e)
            return "null";
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        e->Accept(&printer);
        return printer.Str();
    }
    static std::string Creature(const char* name)
    {
        return Print(XmlLoader::Instance()->creatureIndex[HashString(name)]);
    }
};
} // namespace

TEST_F(ModDataTest, ScanReadsFoldersOrderAndSwitches)
{
    engine.listDots = true;
    for (const char* name : {"alpha", "beta", "gamma", "delta"})
        dir.Write(std::string("mods/") + name + "/readme.txt", "x");
    dir.Write("mods/mods.txt",
              "5;alpha;enabled\r\n1;beta;disabled\r\nx;gamma;Enabled\r\nbroken line\r\n3;nobody;enabled\r\n"
              "2;delta\r\n");
    std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    ASSERT_EQ(mods.size(), 4u);
    std::vector<std::pair<std::string, bool>> got;
    for (const ModSystem::ModInfo& m : mods)
        got.emplace_back(m.name, m.enabled);
    // gamma: order 0 from a non-numeric field, switched off by a capitalised word; delta keeps
    // its listing position as order.
    EXPECT_EQ(got[0], std::make_pair(std::string("gamma"), false));
    EXPECT_EQ(got[1], std::make_pair(std::string("beta"), false));
    EXPECT_EQ(got[3], std::make_pair(std::string("alpha"), true));
    EXPECT_EQ(mods[2].name, "delta");
    EXPECT_TRUE(mods[2].enabled);

    // The list is cached until it is cleared, and so is a scan that found no mod.
    dir.Write("mods/epsilon/readme.txt", "x");
    EXPECT_EQ(ModSystem::ScanMods().size(), 4u);
    ModSystem::ClearModList();
    EXPECT_EQ(ModSystem::ScanMods().size(), 5u);
    std::filesystem::remove_all(dir / "mods");
    ModSystem::ClearModList();
    EXPECT_TRUE(ModSystem::ScanMods().empty());
    dir.Write("mods/zeta/readme.txt", "x");
    EXPECT_TRUE(ModSystem::ScanMods().empty());
    ModSystem::ClearModList();
    EXPECT_EQ(ModSystem::ScanMods().size(), 1u);

    EXPECT_EQ(ModSystem::GetModPath(""), "");
    EXPECT_EQ(ModSystem::GetModPath("default"), "");
    EXPECT_EQ(ModSystem::GetModPath("alpha"), "mods/alpha/");
}

TEST_F(ModDataTest, EveryFormOfTheModListGivesTheSameOrderAndTellsOnceWhatItCouldNotUse)
{
    using Reported = std::vector<std::pair<int, std::string>>;
    engine.listDots = true;
    for (const char* name : {"alpha", "beta", "gamma"})
        dir.Write(std::string("mods/") + name + "/readme.txt", "x");
    const auto scan = [&](const std::string& list, Reported& logged) {
        ModSystem::ClearModList();
        dir.Write("mods/mods.txt", list);
        testsupport::CoreLogCapture log;
        std::vector<std::string> mods;
        for (const ModSystem::ModInfo& m : ModSystem::ScanMods())
            mods.push_back(std::string(m.name) + (m.enabled ? "+" : "-"));
        logged = log.Containing("mods/mods.txt");
        return mods;
    };
    const std::string file = "Data file 'mods/mods.txt'";
    const std::string fields = "3 fields separated by ';': order;name;enabled";
    const struct
    {
        const char* what;
        std::string list;
        bool ordered;
        std::vector<std::string> mods; // in order, or sorted by name
        Reported says;
    } cases[] = {
        {"a broken line and an empty one",
         "2;alpha;enabled\n0;beta;disabled\nbroken line\n\n1;gamma;enabled\n",
         true,
         {"beta-", "gamma+", "alpha+"},
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 3 (expected " + fields + ")"}}},
        {"a spreadsheet's quotes",
         "\"2\";\"alpha\";\"enabled\"\n0;beta;disabled\n",
         false,
         {"alpha+", "beta-", "gamma+"},
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected a whole number in field 1)"}}},
        {"a tab after ';'",
         "2;\talpha;enabled\n0;beta;\tdisabled\n1;gamma;Enabled\n",
         false,
         {"alpha+", "beta-", "gamma-"},
         {{CoreServices::kInfo, file + ": 3 lines not used as written: line 1 (expected a folder name without quotes, "
                                       "tabs or spaces around it in field 2); lines 2, 3 (expected \"enabled\" or "
                                       "\"disabled\" in field 3)"}}},
        {"only ',' separators",
         "2,alpha,enabled\n0,beta,disabled\n",
         false,
         {"alpha+", "beta+", "gamma+"},
         {{CoreServices::kError,
           file + " gives no mod line; 2 lines not used as written: lines 1, 2 (expected " + fields + ")"}}},
        {"the empty list of a game without mods", "\n", false, {"alpha+", "beta+", "gamma+"}, {}},
    };
    for (const auto& c : cases)
        for (const testsupport::TextForm& form : testsupport::TextForms(c.list))
        {
            Reported logged;
            std::vector<std::string> mods = scan(form.bytes, logged);
            // Mods the list leaves without a number keep the folders' listing order, which the
            // file system chooses: only the first case names every mod.
            if (c.ordered)
            {
                EXPECT_EQ(mods, c.mods) << c.what << ", " << form.name;
            }
            else
            {
                std::sort(mods.begin(), mods.end());
                EXPECT_EQ(mods, c.mods) << c.what << ", " << form.name;
            }
            EXPECT_EQ(logged, c.says) << c.what << ", " << form.name;
        }
}

TEST_F(ModDataTest, ModNamesFromAnywhereAreOnePlainFolderName)
{
    // Names from a save or a peer reach the registry as they are: only a plain folder name is a mod.
    struct Case
    {
        std::string name;
        bool modName;
        const char* path;
    } cases[] = {
        {"alpha", true, "mods/alpha/"},
        {"My Mod 1.2", true, "mods/My Mod 1.2/"},
        {"\xc3\xbc"
         "ber",
         true,
         "mods/\xc3\xbc"
         "ber/"},
        {"default", true, ""}, // the game's own data
        {"", false, ""},       // the game's own data
        {"..", false, ""},
        {".", false, ""},
        {"../data", false, ""},
        {"a/b", false, ""},
        {"a\\b", false, ""},
        {"/etc", false, ""},
        {"c:", false, ""},
        {"c:evil", false, ""},
        {std::string("a\0b", 3), false, ""},
        {"tab\tname", false, ""},
    };
    testsupport::CoreLogCapture log;
    int refused = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(ModSystem::IsModName(c.name), c.modName) << c.name;
        EXPECT_EQ(ModSystem::GetModPath(c.name), c.path) << c.name;
        refused += !c.modName && !c.name.empty();
    }
    EXPECT_EQ(log.Count(CoreServices::kError), refused) << "every refusal is logged";

    // A refused name has no data of its own and does not fall back to the game's data, which
    // "mods/../" would reach.
    dir.Write("data/voduv_resources.xml", kEmptyResources);
    for (const char* name : {"..", "../..", "/tmp"})
    {
        ModDataSources sources;
        sources.FindPackages(name, false);
        EXPECT_TRUE(sources.Packages().empty()) << name;
    }
}

TEST_F(ModDataTest, PackagesAreNumberedWithoutGaps)
{
    dir.Write("data/voduv_resources.xml", "<resources name=\"base\"/>");
    dir.Write("data/voduv_resources_1.xml", "<resources name=\"extra\"/>");
    dir.Write("data/voduv_resources_3.xml", "<resources/>");
    ModDataSources game;
    game.FindPackages("", true);
    ASSERT_EQ(game.Packages().size(), 2u);
    EXPECT_EQ(game.Packages()[0].name, "base");
    EXPECT_EQ(game.Packages()[1].name, "extra");
    EXPECT_EQ(game.Packages()[1].paths[12], "data/creatures_1.xml");
    EXPECT_EQ(game.Packages()[0].paths[7], "data/templates.xml");

    Mod("m", "data/creatures.xml", "<c/>");
    ModDataSources mod;
    mod.FindPackages("m", false);
    ASSERT_EQ(mod.Packages().size(), 1u);
    EXPECT_EQ(mod.Packages()[0].paths[12], "mods/m/data/creatures.xml");
    EXPECT_EQ(mod.Packages()[0].name, "");

    ModDataSources none;
    none.FindPackages("absent", false);
    EXPECT_TRUE(none.Packages().empty());
}

TEST_F(ModDataTest, LoadAllStampsAndOverlaysPackages)
{
    dir.Write("data/voduv_resources.xml", "<resources name=\"base\"/>");
    dir.Write("data/voduv_resources_1.xml", "<resources name=\"extra\"/>");
    dir.Write("data/items.xml",
              "<items id=\"d1\"><item name=\"axe\" w=\"1\"/><item name=\"rope\" pak=\"own\"/></items>");
    dir.Write("data/items_1.xml", "<items><item name=\"axe\" w=\"2\"/><item name=\"saw\"/></items>");
    dir.Write("data/initial_equipment.xml", "<eq><item name=\"axe\"/></eq>");
    dir.Write("data/initial_equipment_1.xml", "<eq><item name=\"axe\"/></eq>");
    ModDataSources game;
    game.FindPackages("", true);
    engXml items;
    game.LoadAll(items, 6);
    std::string text;
    items.GetRoot().ToString(text);
    EXPECT_EQ(text,
              "<items id=\"d1\">\n    <item name=\"rope\" pak=\"own\" dlc=\"d1\" />\n"
              "    <item name=\"axe\" w=\"2\" pak=\"extra\" />\n    <item name=\"saw\" pak=\"extra\" />\n</items>\n");
    engXml equipment;
    game.LoadAll(equipment, 11);
    std::vector<engXmlNode> all;
    equipment.GetRoot().GetChildren(all);
    EXPECT_EQ(all.size(), 2u); // appended, never matched
}

TEST_F(ModDataTest, GameAndModCreaturesMergeWithInheritance)
{
    dir.Write("data/voduv_resources.xml", kEmptyResources);
    dir.Write("data/templates.xml", "<templates><template name=\"crate\" size=\"1\"/></templates>");
    dir.Write("data/creatures.xml", R"(<creatures>
        <creature name="beast" class="Animal"><params><hp value="10"/><speed value="1"/></params></creature>
        <creature name="hound" from="beast"><params><speed value="3"/></params></creature>
      </creatures>)");
    // The first mod retunes the base and adds a creature that inherits from the game's hound; the
    // second, switched off, would break everything.
    Mod("first", "data/creatures.xml", R"(<creatures>
        <creature name="beast" class="Animal"><params><hp value="50"/><speed value="1"/></params></creature>
        <creature name="warhound" from="hound"><params><bite value="7"/></params></creature>
      </creatures>)");
    Mod("first", "data/templates.xml", "<templates><template name=\"barrel\" size=\"2\"/></templates>");
    Mod("second", "data/creatures.xml", "<creatures><creature name=\"beast\" class=\"Broken\"/></creatures>");
    dir.Write("mods/mods.txt", "0;first;enabled\r\n1;second;disabled\r\n");

    XmlLoader* loader = XmlLoader::Instance();
    ASSERT_NE(loader->templates.RootElement(), nullptr);
    EXPECT_EQ(XmlParam::GetAttributeAt(loader->templates.RootElement(), "template", "name", ""), "crate");
    EXPECT_TRUE(loader->templates.RootElement()->FirstChildElement()->NextSiblingElement() != nullptr);

    // The mod's beast replaced the game's (and moved behind hound), so hound stands first in the
    // derived list and inherits the mod's beast; warhound then sees the resolved hound.
    EXPECT_EQ(Creature("beast"),
              "<creature name=\"beast\" class=\"Animal\" pak=\"\" mod=\"first\"><params mod=\"first\">"
              "<hp value=\"50\" mod=\"first\" /><speed value=\"1\" mod=\"first\" /></params></creature>");
    EXPECT_EQ(XmlParam::ReadInt(loader->creatureIndex[HashString("hound")], "params/hp", -1), 50);
    EXPECT_EQ(XmlParam::ReadInt(loader->creatureIndex[HashString("hound")], "params/speed", -1), 3);
    EXPECT_EQ(XmlParam::ReadInt(loader->creatureIndex[HashString("WarHound")], "params/speed", -1), 3);
    EXPECT_EQ(XmlParam::ReadInt(loader->creatureIndex[HashString("warhound")], "params/bite", -1), 7);
}

TEST_F(ModDataTest, ModCreatureBeforeItsParentCopiesTheParentAsWritten)
{
    dir.Write("data/voduv_resources.xml", kEmptyResources);
    dir.Write("data/creatures.xml", R"(<creatures>
        <creature name="beast"><params><hp value="10"/><armor value="2"/></params></creature>
      </creatures>)");
    // The mod's pup derives from its own wolf, which stands after it and derives from the game's
    // beast: pup gets wolf as written, without beast's armor.
    Mod("pack", "data/creatures.xml", R"(<creatures>
        <creature name="pup" from="wolf"><params><hp value="5"/></params></creature>
        <creature name="wolf" from="beast"><params><hp value="20"/><teeth value="4"/></params></creature>
      </creatures>)");
    XmlLoader* loader = XmlLoader::Instance();
    TiXmlElement* pup = loader->creatureIndex[HashString("pup")];
    TiXmlElement* wolf = loader->creatureIndex[HashString("wolf")];
    EXPECT_EQ(XmlParam::ReadInt(pup, "params/hp", -1), 5);
    EXPECT_EQ(XmlParam::ReadInt(pup, "params/teeth", -1), 4);
    EXPECT_EQ(XmlParam::ReadInt(pup, "params/armor", -1), -1);
    EXPECT_EQ(XmlParam::ReadInt(wolf, "params/armor", -1), 2);
    EXPECT_EQ(XmlParam::ReadInt(wolf, "params/hp", -1), 20);
}

TEST_F(ModDataTest, ShippedDataLoads)
{
    std::filesystem::path content = ContentFolder();
    ASSERT_FALSE(content.empty());
    std::filesystem::current_path(content);

    Config* config = new Config(String("data/world.xml"));
    EXPECT_EQ(config->blocksize, 60);
    EXPECT_FLOAT_EQ(config->fulldaytime, config->daytime + config->nighttime + 2 * config->risefalltime);
    // Every key of the file names a known parameter and the file sets each one.
    engXml world;
    ASSERT_TRUE(world.LoadFile("data/world.xml"));
    int params = 0;
    for (engXmlNode p = world.GetRoot().GetChild("param"); p.IsValid(); p = p.GetNextNamed("param"))
        ++params;
    EXPECT_EQ(params, Config::KeyCount());
    EXPECT_GT(config->pathcalciterations, 0);
    EXPECT_LT(config->raindownfall.x, config->raindownfall.y + 1);
    // The forest's growth step is shared among its trees: a lone sapling gains a trunk cell in five
    // minutes, a forest of thirty trees one cell every ten seconds.
    EXPECT_FLOAT_EQ(config->treesgrowthtime, 300.0f);

    XmlLoader* loader = XmlLoader::Instance();
    TiXmlElement* woolback = loader->creatureIndex[HashString("woolback")];
    ASSERT_NE(woolback, nullptr);
    EXPECT_EQ(XmlParam::ReadInt(woolback, "params/healt", -1), 40);
    EXPECT_EQ(XmlParam::ReadInt(woolback, "params/walk_speed", -1), 50) << "inherited from the grazer";
    EXPECT_STREQ(woolback->Attribute("class"), "Animal");
    ASSERT_NE(loader->templates.RootElement(), nullptr);
    EXPECT_TRUE(XmlParam::HasChild(loader->templates.RootElement(), "template/behaviours"));
}
