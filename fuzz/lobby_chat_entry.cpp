// Fuzz target: a lobby chat entry as another member sent it, read into the lobby's 2048-byte
// buffer. Whatever arrives, an entry is taken only when it is as long as its kind, its options
// keep their two bits and a line's text stays within its 128 units and holds no 0 unit; an
// options entry built from what was read reads back the same.
// fuzz-link: game
#include "Source/Game/net/LobbyEntries.h"
#include "fuzz/support/FuzzCheck.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t taken = size < LobbyEntries::kEntryBufferSize ? size : LobbyEntries::kEntryBufferSize;
    LobbyEntries::Entry entry;
    if (!LobbyEntries::ReadEntry(data, taken, entry))
        return 0;
    if (entry.kind == LobbyEntries::kKindOptions)
    {
        Check(taken >= LobbyEntries::kOptionsEntrySize);
        Check((entry.options & ~LobbyEntries::kOptionsMask) == 0);
        uint8_t again[LobbyEntries::kOptionsEntrySize];
        LobbyEntries::BuildOptionsEntry(entry.options, again);
        LobbyEntries::Entry reread;
        Check(LobbyEntries::ReadEntry(again, sizeof(again), reread) && reread.options == entry.options);
        return 0;
    }
    Check(entry.kind == LobbyEntries::kKindLine);
    Check(taken >= LobbyEntries::kLineEntrySize);
    Check(entry.text.size() <= LobbyEntries::kLineUnits);
    Check(entry.text.find(u'\0') == std::u16string::npos);
    return 0;
}
