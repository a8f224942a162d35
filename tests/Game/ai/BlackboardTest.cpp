// The blackboard: change listeners announced once a frame in the late update, entries made by
// reads, the saved record and its announcement after loading, and the scene without a blackboard.
#include "Source/Game/ai/Blackboard.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace blackboardtest
{
using testsupport::Bytes;
using testsupport::MemoryByteStream;

// The lambda keeps a reference to the vector, so the vector must exist for as long as the board
// may announce. EntryOf creates the entry when the name is new, so listening alone also adds one.
void Listen(Blackboard& board, const char* name, std::vector<int32_t>& heard)
{
    board.EntryOf(HashString(name))
        .listeners.push_back(std::make_unique<Blackboard::Listener>(
            [&heard](const SimpleVariant& value) { heard.push_back(value.AsInt(-1)); }));
}

// Writes the entry directly and raises its change mark by hand. The mark goes up whether or not
// the value differs, and a second call before the late update simply overwrites the first value.
void Set(Blackboard& board, const char* name, const SimpleVariant& value)
{
    Blackboard::Entry& entry = board.EntryOf(HashString(name));
    entry.changed = 1;
    entry.value = value;
}

TEST(BlackboardTest, ListenersHearOnceAFrameWithTheLastValueInTheLateUpdate)
{
    Blackboard board;
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    Listen(board, "wave", first);
    Listen(board, "wave", second);
    Set(board, "wave", SimpleVariant(int32_t(1)));
    Set(board, "wave", SimpleVariant(int32_t(2)));
    EXPECT_TRUE(first.empty());
    board.LateUpdate(0.1f);
    // The first late update announces 2 and uses up the change mark, so this second one must stay
    // silent. A mark left standing would give {2, 2} here.
    board.LateUpdate(0.1f);
    EXPECT_EQ(first, std::vector<int32_t>{2});
    EXPECT_EQ(second, std::vector<int32_t>{2});
    // Writes the same 2 again. It is still announced, because the mark decides and not a
    // comparison with the old value.
    Set(board, "wave", SimpleVariant(int32_t(2)));
    board.LateUpdate(0.1f);
    EXPECT_EQ(first, (std::vector<int32_t>{2, 2}));
}

TEST(BlackboardTest, TheRecordKeepsEveryEntryAndALoadAnnouncesEachOnce)
{
    Blackboard board;
    // Asking for an entry is enough to create it. This one has no value, yet it is saved and makes
    // up the third of the three entries counted after loading.
    board.EntryOf(HashString("never_set"));
    Set(board, "tornado_off", SimpleVariant(true));
    Set(board, "greeting", SimpleVariant("hello"));
    MemoryByteStream out;
    board.SaveState(out);

    Blackboard loaded;
    std::vector<int32_t> dropped;
    // Attached before the load to show that loading replaces the entries together with their
    // listeners; whoever wants to hear must listen again afterwards.
    Listen(loaded, "tornado_off", dropped);
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded.LoadState(in));
    ASSERT_EQ(loaded.GetEntries().size(), 3u);
    EXPECT_TRUE(loaded.EntryOf(HashString("tornado_off")).listeners.empty());
    EXPECT_EQ(loaded.EntryOf(HashString("greeting")).value.text, "hello");
    EXPECT_EQ(loaded.EntryOf(HashString("greeting")).value.type, SimpleVariant::String);
    EXPECT_TRUE(loaded.EntryOf(HashString("tornado_off")).value.AsBool(false));
    EXPECT_EQ(loaded.EntryOf(HashString("never_set")).value.type, SimpleVariant::None);
    std::vector<int32_t> heard;
    Listen(loaded, "never_set", heard);
    // Loading leaves the entry marked as changed, so a listener attached after it hears one
    // announcement even for an entry of type None.
    loaded.LateUpdate(0.1f);
    EXPECT_EQ(heard.size(), 1u);

    MemoryByteStream again;
    loaded.SaveState(again);
    // Holds only because the reads above used names already in the record; a new name passed to
    // EntryOf would have added an entry and changed the bytes.
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST(BlackboardTest, TheRecordLayoutAndABrokenRecordKeepsWhatWasRead)
{
    Blackboard board;
    Set(board, "a", SimpleVariant(int32_t(7)));
    MemoryByteStream out;
    board.SaveState(out);
    const Bytes expected = Bytes().I32(1).Str("a").U8(SimpleVariant::Int).I32(7).Zeros(12).Str("");
    EXPECT_EQ(out.Bytes(), expected.v);

    // Announces two entries but ends right after the second one's type byte. The load reports
    // failure and keeps the first entry, which was complete.
    const Bytes broken = Bytes().I32(2).Str("a").U8(SimpleVariant::Int).I32(7).Zeros(12).Str("").Str("b").U8(2);
    Blackboard loaded;
    MemoryByteStream in(broken.v);
    EXPECT_FALSE(loaded.LoadState(in));
    EXPECT_EQ(loaded.GetEntries().size(), 1u);
    // A negative count reads as an empty record: the load succeeds, and the entry left from the
    // broken record is gone.
    MemoryByteStream none(Bytes().I32(-3).v);
    EXPECT_TRUE(loaded.LoadState(none));
    EXPECT_TRUE(loaded.GetEntries().empty());
}

TEST(BlackboardTest, WithoutABlackboardReadsAreEmptyAndWritesAreIgnored)
{
    // The boards of the other tests were locals and no longer exist, so these static calls have no
    // blackboard to work on.
    Blackboard::SetValue(HashString("x"), SimpleVariant(int32_t(3)));
    Blackboard::Subscribe(HashString("x"), new Blackboard::Listener([](const SimpleVariant&) {}));
    const SimpleVariant value = Blackboard::GetValue(HashString("x"));
    EXPECT_EQ(value.type, SimpleVariant::None);
    EXPECT_TRUE(value.text.empty());
}
} // namespace blackboardtest
