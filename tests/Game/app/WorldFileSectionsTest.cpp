// The world file's smaller sections as the running game reads them back.
#include "Source/Game/app/WorldFileSections.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

TEST(WorldFileSectionsTest, TheColonyRecordGivesBackItsLevelAndExperience)
{
    CharLevels* levels = CharLevels::Instance();
    levels->SetLevel(7);
    levels->SetExperience(1234.0f);
    testsupport::MemoryByteStream stream;
    ASSERT_TRUE(levels->SaveState(stream));
    levels->SetLevel(1);
    levels->SetExperience(0.0f);
    stream.Rewind();
    ASSERT_TRUE(WorldFileSections::ReadCharLevels(stream));
    EXPECT_EQ(levels->GetLevel(), 7);
    EXPECT_FLOAT_EQ(levels->GetExperience(), 1234.0f) << "the saved experience is kept";

    // The section writer the tests' world files use writes the same bytes.
    testsupport::MemoryByteStream written;
    WorldFileSections::WriteCharLevels(written);
    testsupport::MemoryByteStream saved;
    ASSERT_TRUE(levels->SaveState(saved));
    EXPECT_EQ(written.Bytes(), saved.Bytes());
    CharLevels::ReleaseInstance();
}
