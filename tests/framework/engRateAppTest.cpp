// Rate-prompt settings: the answers read from and written to "rateApp.xml" in the user folder, the
// reset when the application's version changes, and damaged files.
#include "framework/engRateApp.h"
#include "framework/engXml.h"
#include "tests/framework/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
// The application's version is "1.2" (see RecordingApp).
class RateAppTest : public AppFixture
{
protected:
    // The base fixture comes up before the application is made, and TearDown undoes the two in
    // reverse order, so the application never outlives what the fixture set up.
    void SetUp() override
    {
        AppFixture::SetUp();
        app = std::make_unique<RecordingApp>();
    }
    void TearDown() override
    {
        app.reset();
        AppFixture::TearDown();
    }
    std::u16string WPath(const std::string& name) const { return Utf8ToWideString(dir / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
    // The attributes of the saved file's root, as "name=value" joined by blanks.
    std::string Saved() const
    {
        engXml xml;
        // A file that doesn't parse gives a text no test expects, so the comparison fails and
        // shows the reason instead of stopping here.
        if (!xml.Parse(dir.Read("rateApp.xml").c_str()))
            return "(unreadable)";
        std::string out = xml.GetRoot().GetName();
        // The attributes come in the order they stand in the file, so the expected texts pin down
        // the order Save() writes them in as well as their values.
        for (const TiXmlAttribute* a = xml.GetRoot().Element()->FirstAttribute(); a; a = a->Next())
            out += std::string(" ") + a->Name() + "=" + a->Value();
        return out;
    }

    std::unique_ptr<RecordingApp> app;
};
} // namespace

TEST_F(RateAppTest, NoFileMeansNoAnswersAndNoFile)
{
    engRateApp rate;
    rate.Load();
    EXPECT_EQ(rate.GetCount(), 0);
    EXPECT_FALSE(rate.IsNever());
    EXPECT_FALSE(rate.HasLaterDate());
    EXPECT_EQ(rate.GetPath(), WPath("rateApp.xml"));
    EXPECT_FALSE(Exists("rateApp.xml"));
}

TEST_F(RateAppTest, AnswersOfThisVersionAreKept)
{
    // The version equals the application's, so Load() has nothing to reset. The file is then
    // compared as raw text, because Saved() would miss a rewrite that changed only the formatting.
    const std::string text = R"(<settings count="3" version="1.2" later="1700000000"/>)";
    dir.Write("rateApp.xml", text);
    engRateApp rate;
    rate.Load();
    EXPECT_EQ(rate.GetCount(), 3);
    EXPECT_FALSE(rate.IsNever());
    ASSERT_TRUE(rate.HasLaterDate());
    EXPECT_EQ(rate.GetLaterDate().ToTimestamp(), 1700000000);
    EXPECT_EQ(dir.Read("rateApp.xml"), text) << "nothing is written";

    ASSERT_TRUE(rate.Save());
    EXPECT_EQ(Saved(), "settings count=3 version=1.2 later=1700000000");
    EXPECT_FALSE(Exists("rateApp.xml.tmp"));
    EXPECT_EQ(dir.Read("rateApp.xml.bak"), text) << "the old file is kept beside the new one";
}

TEST_F(RateAppTest, ARefusalForGoodHidesTheLaterDate)
{
    dir.Write("rateApp.xml", R"(<settings count="2" version="1.2" never="1" later="1700000000"/>)");
    engRateApp rate;
    rate.Load();
    EXPECT_TRUE(rate.IsNever());
    EXPECT_FALSE(rate.HasLaterDate());
    // The file held both answers. Saving after the load drops "later" for good and keeps the
    // refusal, so the date isn't merely hidden from the getter.
    ASSERT_TRUE(rate.Save());
    EXPECT_EQ(Saved(), "settings count=2 version=1.2 never=1");
}

TEST_F(RateAppTest, AnotherVersionResetsTheCountAndTheRefusal)
{
    // The second case has no version at all, which counts as another version: 5 becomes 0, the
    // refusal goes and "1.2" is written.
    const struct
    {
        const char* file;
        const char* saved;
    } kCases[] = {
        {R"(<settings count="5" version="1.1" never="1"/>)", "settings count=0 version=1.2"},
        {R"(<settings count="5" never="1"/>)", "settings count=0 version=1.2"},
        // The postponement is not an answer about the version; it stays.
        {R"(<settings count="4" version="0.9" later="1700000000"/>)", "settings count=0 version=1.2 later=1700000000"},
    };
    for (const auto& c : kCases)
    {
        dir.Write("rateApp.xml", c.file);
        engRateApp rate;
        // No Save() follows: the text checked below was written by Load() itself, so the reset is
        // on disk at once.
        rate.Load();
        EXPECT_EQ(rate.GetCount(), 0) << c.file;
        EXPECT_FALSE(rate.IsNever()) << c.file;
        EXPECT_EQ(Saved(), c.saved) << c.file;
    }
}

TEST_F(RateAppTest, TheVersionComparisonIgnoresLetterCase)
{
    // The version must be replaced before Load(), which compares against it. A mismatch would show
    // twice: as a count of 0 instead of 7, and as a rewritten file.
    engine.texts[ENG_APP_VERSION] = u"1.2-Beta";
    const std::string text = R"(<settings count="7" version="1.2-bETA"/>)";
    dir.Write("rateApp.xml", text);
    engRateApp rate;
    rate.Load();
    EXPECT_EQ(rate.GetCount(), 7);
    EXPECT_EQ(dir.Read("rateApp.xml"), text);
}

TEST_F(RateAppTest, ADamagedFileIsLoggedAndTreatedAsAbsent)
{
    // The first text lacks the end of its tag, the second is empty and the third has no root
    // element. The first also names version 1.1, which in a readable file would cause a reset and
    // a rewrite; here the file must stay as it is.
    const char* const kDamaged[] = {
        R"(<settings count="5" version="1.1" never="1")",
        "",
        "<?xml version=\"1.0\"?>",
    };
    for (const char* text : kDamaged)
    {
        dir.Write("rateApp.xml", text);
        // Cleared for each text, so that a message logged for an earlier one can't satisfy the
        // check at the end of the loop.
        heard.lines.clear();
        engRateApp rate;
        rate.Load();
        EXPECT_EQ(rate.GetCount(), 0) << text;
        EXPECT_FALSE(rate.IsNever()) << text;
        EXPECT_FALSE(rate.HasLaterDate()) << text;
        EXPECT_EQ(dir.Read("rateApp.xml"), text) << "not rewritten";
        EXPECT_TRUE(heard.Heard(u"engRateApp::Load() Damaged '" + WPath("rateApp.xml") + u"' ignored")) << text;
    }
}
