// The file writes a fatal-signal handler may use: whole files, replacement that keeps the older
// file when the write fails, and folder creation.
#include "Tarnex/src/IO/POSIX/SignalSafeFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Tarnex;

namespace
{
bool WriteText(bool (*write)(const char*, const uint8_t*, size_t), const std::string& path, const std::string& text)
{
    return write(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
} // namespace

TEST(SignalSafeFiles, MakesEveryMissingFolderOfAPath)
{
    testsupport::TempDir dir;
    dir.Write("Kept/file.txt", "x");
    const std::string folder = dir / "Kept/One/Two/";
    SignalSafeMakeFolders(folder.c_str());
    EXPECT_TRUE(SignalSafeIsFolder((dir / "Kept/One").c_str()));
    EXPECT_TRUE(SignalSafeIsFolder((dir / "Kept/One/Two").c_str()));
    EXPECT_EQ(dir.Read("Kept/file.txt"), "x");
    EXPECT_FALSE(SignalSafeIsFolder((dir / "Kept/file.txt").c_str()));
    EXPECT_FALSE(SignalSafeIsFolder((dir / "Missing").c_str()));
}

TEST(SignalSafeFiles, WritesAndReplacesWholeFiles)
{
    testsupport::TempDir dir;
    const std::string path = dir / "report.dmz";
    ASSERT_TRUE(WriteText(SignalSafeWriteFile, path, "first, longer text"));
    EXPECT_EQ(dir.Read("report.dmz"), "first, longer text");
    ASSERT_TRUE(WriteText(SignalSafeReplaceFile, path, "second"));
    EXPECT_EQ(dir.Read("report.dmz"), "second");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(WriteText(SignalSafeWriteFile, dir / "Missing/report.dmz", "text"));
}

TEST(SignalSafeFiles, AFailedReplaceKeepsTheOlderFile)
{
    testsupport::TempDir dir;
    const std::string path = dir / "report.dmz";
    ASSERT_TRUE(WriteText(SignalSafeWriteFile, path, "older"));
    // The temporary file cannot be written where a folder has its name.
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_FALSE(WriteText(SignalSafeReplaceFile, path, "newer"));
    EXPECT_EQ(dir.Read("report.dmz"), "older");
    // Nor can a path too long for the system.
    EXPECT_FALSE(WriteText(SignalSafeReplaceFile, std::string(5000, 'a'), "newer"));
}
