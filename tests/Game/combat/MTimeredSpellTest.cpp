// The timed spell base: its countdown and done flag, its record, and the refusal hint.
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/hud/Helper.h"
#include "core/FileUtils.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(MTimeredSpell, TheCountdownRunsDownToZeroAndSetsDone)
{
    struct Case
    {
        float countdown;
        float dt;
        float after;
        bool done;
    };
    // -1 never runs out; a countdown exactly one frame above 0 ends in that frame.
    const Case cases[] = {{-1.0f, 5.0f, -1.0f, false},
                          {0.5f, 0.5f, 0.0f, true},
                          {1.0f, 0.25f, 0.75f, false},
                          {0.1f, 1.0f, 0.0f, true},
                          {0.0f, 0.0f, 0.0f, true}};
    for (const Case& c : cases)
    {
        Ref<MTimeredSpell> spell(new MTimeredSpell());
        EXPECT_EQ(spell->GetDrawLayer(), MTimeredSpell::kSpellDrawLayer);
        spell->SetCountdown(c.countdown);
        spell->Update(c.dt);
        EXPECT_FLOAT_EQ(spell->GetCountdown(), c.after) << c.countdown << " " << c.dt;
        EXPECT_EQ(spell->IsDone(), c.done) << c.countdown << " " << c.dt;
    }
    // A fresh spell has no countdown and stays undone.
    Ref<MTimeredSpell> fresh(new MTimeredSpell());
    // A long step on an untouched spell shows that the default is the marker itself and is not
    // counted down.
    fresh->Update(100.0f);
    EXPECT_FLOAT_EQ(fresh->GetCountdown(), MTimeredSpell::kNoCountdown);
    EXPECT_FALSE(fresh->IsDone());
}

TEST(MTimeredSpell, TheRecordLeadsWithCountdownAndDoneAndComesBackWhole)
{
    Ref<MTimeredSpell> spell(new MTimeredSpell());
    spell->SetCountdown(0.75f);
    // Set by hand with time left, so the flag must be stored on its own and not worked out from
    // the countdown.
    spell->SetDone(true);
    testsupport::MemoryByteStream stream;
    spell->SaveState(stream);
    const std::vector<uint8_t> bytes = stream.Bytes();
    // 0.75f little-endian, then the done byte.
    ASSERT_GT(bytes.size(), 5u);
    // 0.75f is 0x3F400000, hence 00 00 40 3F with the lowest byte first. It is exact in binary, so
    // no rounding can blur the round trip.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5),
              (std::vector<uint8_t>{0x00, 0x00, 0x40, 0x3F, 0x01}));

    testsupport::MemoryByteStream in(bytes);
    Ref<MTimeredSpell> loaded(new MTimeredSpell());
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_FLOAT_EQ(loaded->GetCountdown(), 0.75f);
    EXPECT_TRUE(loaded->IsDone());
    testsupport::MemoryByteStream again;
    loaded->SaveState(again);
    // Comparing a second save covers the rest of the record too, for which there is no getter
    // check here.
    EXPECT_EQ(again.Bytes(), bytes);

    // Every cut-short record fails.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // Starts with an empty stream and ends one byte short, so a failed read has to be reported
        // at whatever field the cut falls.
        testsupport::MemoryByteStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        Ref<MTimeredSpell> partial(new MTimeredSpell());
        EXPECT_FALSE(partial->LoadState(cut)) << length;
    }
}

using MTimeredSpellHint = worldtest::WorldDataTest;

TEST_F(MTimeredSpellHint, PointsAtTheCellCentreForThreeSeconds)
{
    // Drops hints left by earlier tests, so the count of one is this call's own.
    Helper::ReleaseInstance();
    MTimeredSpell::ShowRefusalHintAtCell("TooFar", CellPos{2, 3}, 40);
    ASSERT_EQ(Helper::Instance()->GetHints().size(), 1u);
    // Refers into the helper's list, so it must not be used after the release below.
    const HelpItem& hint = Helper::Instance()->GetHints().back();
    EXPECT_EQ(hint.prefix, "Help");
    // Without a text for the key the key itself shows.
    EXPECT_EQ(hint.text, "TooFar");
    // The centre of cell (2, 3) with cells of 40: 2.5 * 40 = 100 and 3.5 * 40 = 140.
    EXPECT_FLOAT_EQ(hint.target.x, 100.0f);
    EXPECT_FLOAT_EQ(hint.target.y, 140.0f);
    EXPECT_FLOAT_EQ(hint.remaining, 3.0f);
    Helper::ReleaseInstance();
}
} // namespace
