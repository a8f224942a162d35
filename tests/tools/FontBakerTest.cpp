// The fonts in content/fonts are what the font baker makes of Debian's DejaVu fonts, so that the
// committed files and the command that made them never drift apart.
#include "tools/fontbaker/FontBaker.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

// Bakes the default fonts again from the system's font files and compares the result with the
// content folder in both directions: each output must equal its committed file, and the two sets
// of file names must match. A second test checks the error for an unreadable font.
TEST(FontBaker, CommittedFontsAreWhatTheBakerMakes)
{
    for (const fontbaker::FontSpec& spec : fontbaker::DefaultFonts())
        if (!std::filesystem::exists(std::filesystem::path(fontbaker::kSystemFontFolder) / spec.ttf))
            GTEST_SKIP() << "the DejaVu fonts are not installed (package fonts-dejavu-core)";
    std::vector<fontbaker::Output> outputs;
    std::string error;
    ASSERT_TRUE(fontbaker::BakeAll(fontbaker::kSystemFontFolder, outputs, error)) << error;

    const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
    std::set<std::string> baked;
    for (const fontbaker::Output& out : outputs)
    {
        baked.insert(out.path);
        // Comparing inside EXPECT_TRUE keeps the files' bytes out of the failure message. A
        // missing file reads as empty.
        EXPECT_TRUE(testsupport::ReadFile((content / out.path).string()) == out.bytes)
            << out.path << " differs from the baker's output: cmake --build build/test --target content_fonts";
    }
    // Catches committed files that the baker no longer makes, which the loop above cannot see;
    // files with other names are ignored.
    std::set<std::string> committed;
    for (const auto& entry : std::filesystem::directory_iterator(content / "fonts"))
        if (entry.path().filename().string().rfind("font", 0) == 0 || entry.path().filename() == "_fonts.txt")
            committed.insert("fonts/" + entry.path().filename().string());
    EXPECT_EQ(committed, baked);
}

TEST(FontBaker, AMissingFontFileIsReported)
{
    std::vector<fontbaker::Output> outputs;
    std::string error;
    fontbaker::FontSpec spec = fontbaker::DefaultFonts().front();
    EXPECT_FALSE(fontbaker::Bake(spec, "/nonexistent/font.ttf", outputs, error));
    EXPECT_EQ(error, "can't read the font /nonexistent/font.ttf");
    // A failed bake must leave no partial output behind.
    EXPECT_TRUE(outputs.empty());
}
