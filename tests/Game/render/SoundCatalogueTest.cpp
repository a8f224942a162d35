// The sound catalogue: the shipped entries, disabled entries, numbered file variants, look-ups by
// name and hash, refused paths, and entries that outlive a reload while they play.
#include "tests/Game/render/SoundTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TextForms.h"

#include <fstream>
#include <unistd.h>
#include <vector>

using soundtest::SoundTest;

namespace
{
std::vector<std::string> Files(const Sound* sound)
{
    return sound ? std::vector<std::string>(sound->files.begin(), sound->files.end())
                 : std::vector<std::string>{"<no entry>"};
}
} // namespace

TEST_F(SoundTest, TheShippedCatalogueNamesItsEntriesAndFindsNumberedSteps)
{
    Sounds* sounds = Sounds::Instance();
    EXPECT_FLOAT_EQ(sounds->GetQuietTime(), 2.0f);
    ASSERT_EQ(sounds->GetCatalogue().size(), 105u);
    EXPECT_EQ(sounds->GetCatalogue().front()->name.Text(), "menu");

    Sound* day = sounds->Find(String("day_gameplay"));
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(day->ambient);
    EXPECT_TRUE(day->properties.HasFlag(Prop_music));
    EXPECT_EQ(Files(day), (std::vector<std::string>{"sounds/day_theme.ogg"}));
    // step.ogg collects step0.ogg and step1.ogg; the search ends at the missing step3.ogg.
    EXPECT_EQ(Files(sounds->Find(String("dwarf_steps"))),
              (std::vector<std::string>{"sounds/step.ogg", "sounds/step0.ogg", "sounds/step1.ogg"}));
    EXPECT_FALSE(sounds->Find(String("money_drop"))->ambient);
    EXPECT_EQ(sounds->Find(String("no_such_sound")), nullptr);
    // The skeleton archer's shot, the scorpion sphinx's four sounds and the altar shaman's speech.
    for (const char* name : {"bow", "sphinx_scream", "sphinx_attack", "sphinx_burp", "sphinx_death", "goblin_speak"})
        EXPECT_NE(sounds->Find(String(name)), nullptr) << name;
    // The weather's showers, thunder and loops.
    for (const char* name : {"rain", "medium_rain", "strong_rain", "cave_water", "spell_thunder", "lighting_strike",
                             "amb_cave", "amb_nature", "amb_night", "amb_desert", "amb_winter", "dungeons_ambient"})
        EXPECT_NE(sounds->Find(String(name)), nullptr) << name;
    EXPECT_TRUE(sounds->Find(String("amb_cave"))->ambient);
}

TEST_F(SoundTest, LookUpsIgnoreLetterCaseAndFindTheFirstOfANameAndItsHash)
{
    Sounds* sounds = UseCatalogue(R"(<sound name="Pick" file="a.ogg" /><sound name="pick" file="b.ogg" />
                                     <sound file="c.ogg" /><sound name="other" file="d.ogg" />)");
    ASSERT_EQ(sounds->GetCatalogue().size(), 4u);
    for (const char* name : {"pick", "PICK", "Pick"})
        EXPECT_EQ(Files(sounds->Find(String(name))), (std::vector<std::string>{"a.ogg"})) << name;
    EXPECT_EQ(Files(sounds->FindByHash(static_cast<int32_t>(HashName("pick")))), (std::vector<std::string>{"a.ogg"}));
    EXPECT_EQ(Files(sounds->FindByHash(static_cast<int32_t>(HashName("other")))), (std::vector<std::string>{"d.ogg"}));
    EXPECT_EQ(sounds->FindByHash(12345), nullptr);
    // The entry without a name is found by no name.
    EXPECT_EQ(sounds->Find(String("pic")), nullptr);
    EXPECT_EQ(sounds->GetCatalogue()[2]->name.Text(), "");
}

TEST_F(SoundTest, DisabledEntriesAreLeftOutAndPropertiesAreRead)
{
    Sounds* sounds = UseCatalogue(R"(<sound name="off" file="a.ogg" disable="true" />
                                     <sound name="on" file="a.ogg" disable="false" properties="count=2,ambient" />
                                     <sound name="plain" file="a.ogg,b.ogg" />)");
    EXPECT_EQ(sounds->Find(String("off")), nullptr);
    Sound* on = sounds->Find(String("on"));
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->ambient);
    EXPECT_FLOAT_EQ(on->properties.GetFloat(Prop_count, 1.0f, 0.0f), 2.0f);
    Sound* plain = sounds->Find(String("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->ambient);
    // Two files are kept as they are: no numbered variants are looked for.
    EXPECT_EQ(Files(plain), (std::vector<std::string>{"a.ogg", "b.ogg"}));
}

TEST_F(SoundTest, FilesThatLeaveTheDataFoldersAreRefused)
{
    Sounds* sounds = UseCatalogue(R"(<sound name="bad" file="../secret.ogg,/etc/passwd,sounds/click.ogg" />
                                     <sound name="worse" file="../../x.ogg" />)");
    EXPECT_EQ(Files(sounds->Find(String("bad"))), (std::vector<std::string>{"sounds/click.ogg"}));
    EXPECT_TRUE(sounds->Find(String("worse"))->files.empty());
    EXPECT_FALSE(sounds->Play(String("worse"), vec2f(), vec2f()));
}

TEST_F(SoundTest, AReloadKeepsTheEntriesOfPlayingSounds)
{
    Sounds* sounds = Sounds::Instance();
    sounds->SetQuietTime(0.0f);
    Ref<SoundInstance> steps = sounds->Play(String("dwarf_steps"), vec2f(), vec2f());
    ASSERT_TRUE(steps);
    Sound* before = steps->GetSound();
    UseCatalogue(R"(<sound name="other" file="sounds/click.ogg" />)");
    EXPECT_EQ(sounds->Find(String("dwarf_steps")), nullptr);
    // The old entry lives on with its instance (the sanitizer would see a freed one).
    EXPECT_EQ(steps->GetSound(), before);
    EXPECT_EQ(steps->GetName(), "dwarf_steps");
    EXPECT_EQ(steps->GetSound()->files.size(), 3u);
    for (int i = 0; i < 3; ++i)
        sounds->Update(kFrame);
}

namespace
{
// A data folder of empty files, for the numbered variants (only their existence counts).
class NumberedFilesTest : public SoundTest
{
protected:
    std::filesystem::path DataFolder() const override
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("qm_sound_variants_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "sounds");
        for (const char* name : {"a.ogg", "a1.ogg", "a2.ogg", "b.ogg", "b5.ogg", "c0.ogg", "c4.ogg", "d", "d0", "d1"})
            std::ofstream(folder / "sounds" / name) << "x";
        return folder;
    }
    void TearDown() override
    {
        const std::filesystem::path folder = std::filesystem::current_path();
        SoundTest::TearDown();
        std::filesystem::remove_all(folder);
    }
};
} // namespace

namespace
{
// A data folder whose catalogue each test writes.
class CatalogueFileTest : public SoundTest
{
protected:
    std::filesystem::path DataFolder() const override
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("qm_sound_catalogue_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "data");
        std::ofstream(folder / "data" / "voduv_resources.xml") << "<resources/>";
        return folder;
    }
    void TearDown() override
    {
        const std::filesystem::path folder = std::filesystem::current_path();
        SoundTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    // The names of the catalogue read from the text, and what was logged about it.
    std::vector<std::string> Read(const std::string& text, std::vector<std::string>& logged)
    {
        std::ofstream(std::filesystem::current_path() / "data" / "sounds.xml", std::ios::binary) << text;
        Sounds::ReleaseInstance();
        testsupport::CoreLogCapture log;
        // A new catalogue reads the file.
        Sounds::Instance();
        std::vector<std::string> names;
        for (const Ref<Sound>& sound : Sounds::Instance()->GetCatalogue())
            names.push_back(std::string(sound->name.Text()) + ":" + Files(sound.Get()).front());
        logged = log.lines;
        return names;
    }
};
} // namespace

TEST_F(CatalogueFileTest, EveryFormOfTheFileGivesTheSameEntriesAndAnEmptyOneIsLogged)
{
    for (const testsupport::TextForm& form : testsupport::TextForms(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sounds>\n  <sound name=\"menu\" file=\"menu.ogg\"\n"
             "         properties=\"ambient\" />\n  <sound name=\"pick\" file=\"pick.ogg\" />\n</sounds>\n"))
    {
        std::vector<std::string> logged;
        EXPECT_EQ(Read(form.bytes, logged), (std::vector<std::string>{"menu:menu.ogg", "pick:pick.ogg"})) << form.name;
        EXPECT_TRUE(logged.empty()) << form.name;
    }
    for (const testsupport::TextForm& form : testsupport::TextForms("<sounds>\n</sounds>\n"))
    {
        std::vector<std::string> logged;
        EXPECT_TRUE(Read(form.bytes, logged).empty()) << form.name;
        EXPECT_EQ(logged, std::vector<std::string>{"Sound catalogue 'data/sounds.xml' gives no entries"}) << form.name;
    }
}

TEST_F(NumberedFilesTest, ASingleFileCollectsTheNumberedVariantsThatExist)
{
    Sounds* sounds = UseCatalogue(R"(<sound name="a" file="sounds/a.ogg" /><sound name="b" file="sounds/b.ogg" />
                                     <sound name="c" file="sounds/c.ogg" /><sound name="d" file="sounds/d" />)");
    const struct
    {
        const char* name;
        std::vector<std::string> files;
    } kCases[] = {
        // 0 is missing and skipped; 1 and 2 exist; 3 is missing and ends the search.
        {"a", {"sounds/a.ogg", "sounds/a1.ogg", "sounds/a2.ogg"}},
        // 0, 1 and 2 may be missing; the missing 3 ends the search before 5.
        {"b", {"sounds/b.ogg"}},
        {"c", {"sounds/c.ogg", "sounds/c0.ogg"}},
        // Without an extension the number goes at the end.
        {"d", {"sounds/d", "sounds/d0", "sounds/d1"}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Files(sounds->Find(String(c.name))), c.files) << c.name;
}
