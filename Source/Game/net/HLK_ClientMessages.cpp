// The client's message records: builders and checked readers.
#include "Source/Game/net/HLK_ClientMessages.h"

#include "Source/Game/net/HLK_ClientHost.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace HLK_ClientMessages
{
namespace
{
using NetMessages::GetF32;
using NetMessages::GetU32;
using NetMessages::GetU64;
using NetMessages::PutF32;
using NetMessages::PutU32;
using NetMessages::PutU64;

// The conversion keeps the bit pattern, so a word of 0xFFFFFFFF becomes -1. The range checks on
// slots, counts and first indices rely on this to see negative values as negative.
int32_t GetI32(const uint8_t* at) { return static_cast<int32_t>(GetU32(at)); }
int16_t GetI16(const uint8_t* at) { return static_cast<int16_t>(at[0] | at[1] << 8); }

// The packet holds the layout's bytes and carries the id.
bool Holds(const uint8_t* data, uint32_t size, uint8_t id, uint32_t length)
{
    // The order of the tests matters: the id byte is read only once the pointer and the length
    // have passed, so a null or empty packet is refused without being touched. A packet longer
    // than its layout is accepted, and each length passed here must be at least 1.
    return data && size >= length && data[0] == id;
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kMaxSlots; }

// This bound keeps the readers' loops inside the message structs' arrays of kRecordsPerMessage. It
// also keeps them inside the packet, since each world-transfer layout is checked for the room of
// all 20 records whatever its count says.
bool CountInRange(int32_t count) { return count >= 1 && count <= kRecordsPerMessage; }

// The 28-byte cell record: three int16 layers, the flags, water, extra flags, neighbour shape,
// variants, owner, three unused bytes, the visit time, the two instance values and the burn left.
WorldCell ReadCell(const uint8_t* at)
{
    // Every field is assembled from bytes at its offset, so the result does not depend on how
    // WorldCell lies in memory. ReadCellRun must give the same cells by its faster way: a change
    // to an offset or a mending rule here has to be made there too.
    WorldCell cell;
    cell.front = GetI16(at);
    cell.back = GetI16(at + 2);
    cell.third = GetI16(at + 4);
    cell.flags = static_cast<uint16_t>(at[6] | at[7] << 8);
    cell.water = at[8];
    cell.extraFlags = at[9];
    cell.neighbourMask = at[10];
    cell.variants = at[11];
    // Only the low four bits are kept, which holds the owner inside 0-15: a byte of 0x1F gives 15.
    cell.owner = static_cast<uint8_t>(at[12] & 15);
    const float visit = GetF32(at + 16);
    cell.visitTime = std::isfinite(visit) ? visit : 0.0f;
    cell.instanceStateA = GetI16(at + 20);
    cell.instanceStateB = GetI16(at + 22);
    const float burn = GetF32(at + 24);
    cell.burnLeft = std::isfinite(burn) ? burn : 1.0f;
    return cell;
}

// The cell record's places are the cell's own in memory on this machine: a run of records can be
// copied into a run of cells whole, and then only the values a record may carry out of range
// (owner, floats that are not finite) need mending.
constexpr bool kRecordIsCellLayout =
    std::endian::native == std::endian::little && std::numeric_limits<float>::is_iec559 && sizeof(WorldCell) == 28 &&
    offsetof(WorldCell, front) == 0 && offsetof(WorldCell, back) == 2 && offsetof(WorldCell, third) == 4 &&
    offsetof(WorldCell, flags) == 6 && offsetof(WorldCell, water) == 8 && offsetof(WorldCell, extraFlags) == 9 &&
    offsetof(WorldCell, neighbourMask) == 10 && offsetof(WorldCell, variants) == 11 &&
    offsetof(WorldCell, owner) == 12 && offsetof(WorldCell, visitTime) == 16 &&
    offsetof(WorldCell, instanceStateA) == 20 && offsetof(WorldCell, instanceStateB) == 22 &&
    offsetof(WorldCell, burnLeft) == 24;

// A block index of a record as this client knows it: -1 for one the server's names did not give.
// Without a branch on the index, so that a run of cells is not held up by guesses about its
// blocks: an index out of range reads a stand-by entry.
struct BlockRemap
{
    // The table is borrowed, not copied. The vector behind it must outlive this object and must
    // not grow while the object is in use.
    const int32_t* indices = nullptr;
    int32_t known = 0;
    int16_t operator()(int16_t index) const
    {
        static constexpr int32_t kNone = -1;
        // Seen as unsigned, a negative index becomes a huge number, so one comparison refuses both
        // ends. With known = 3, index 2 passes, while 3 and -1 (4294967295) do not.
        const bool inRange = static_cast<uint32_t>(static_cast<int32_t>(index)) < static_cast<uint32_t>(known);
        // The address inside the table is formed only for an index in range, so an empty table
        // with a null pointer is never read; every index then gives -1.
        return static_cast<int16_t>(*(inRange ? indices + index : &kNone));
    }
};

// A float's bits hold an infinity or not a number.
bool NotFiniteBits(uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u; }

// count records at data into the cells, as ReadCell reads each one, their blocks remapped.
void ReadCellRun(const uint8_t* data, int32_t count, WorldCell* cells, const BlockRemap& block)
{
    // Decided at compile time: the whole-run copy exists only where the record and the cell agree
    // byte for byte, and any other build reads field by field.
    if constexpr (kRecordIsCellLayout)
    {
        // After this copy the cells still hold the server's block indices and unchecked owners and
        // floats. They are fit for use only when the loops below are through.
        std::memcpy(static_cast<void*>(cells), data, static_cast<size_t>(count) * 28);
        // The blocks are remapped from the packet's records (no cell just copied is read back),
        // and owners and floats, nearly always in range, are only looked at there: a cell is
        // written again for them only when one is not.
        uint32_t outOfRange = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const uint8_t* at = data + 28 * i;
            // One read takes both block layers: the bytes 01 00 02 00 give 0x00020001, whose low
            // half is front = 1 and high half is back = 2. The third layer is not remapped and
            // stays as copied.
            const uint32_t blocks = GetU32(at);
            cells[i].front = block(static_cast<int16_t>(blocks & 0xFFFF));
            cells[i].back = block(static_cast<int16_t>(blocks >> 16));
            outOfRange |= static_cast<uint32_t>(at[12] > 15) | static_cast<uint32_t>(NotFiniteBits(GetU32(at + 16))) |
                          static_cast<uint32_t>(NotFiniteBits(GetU32(at + 24)));
        }
        // The mark covers the whole run, so one bad record sends all of them through this pass.
        // Good records come out unchanged: masking an owner of 0-15 alters nothing, and finite
        // floats are not written. The replacement values are the ones ReadCell uses.
        if (outOfRange != 0)
            for (int32_t i = 0; i < count; ++i)
            {
                const uint8_t* at = data + 28 * i;
                cells[i].owner = static_cast<uint8_t>(at[12] & 15);
                if (NotFiniteBits(GetU32(at + 16)))
                    cells[i].visitTime = 0.0f;
                if (NotFiniteBits(GetU32(at + 24)))
                    cells[i].burnLeft = 1.0f;
            }
    }
    else
        for (int32_t i = 0; i < count; ++i)
        {
            cells[i] = ReadCell(data + 28 * i);
            cells[i].front = block(cells[i].front);
            cells[i].back = block(cells[i].back);
        }
}
} // namespace

std::string CutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // The text is longer than maxBytes here, so text[end] exists and is the first byte to be
    // dropped. If it is a continuation byte, the cut would fall inside a sequence. For "abc"
    // followed by the bytes C3 A9 and a limit of 4, end steps from 4 to 3 and "abc" is left.
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the sequence that would be split.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string FixedText(const uint8_t* field, size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(field);
    // strnlen stops at the field's size, so a field without a NUL is read to its end and no
    // further, and whatever follows the first NUL is ignored.
    return std::string(begin, strnlen(begin, size));
}

NetMessages::Buffer Bare(uint8_t id) { return NetMessages::MakeMessage(id, 1); }

NetMessages::Buffer ClientState(int32_t state)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kClientState, 5);
    PutU32(message.bytes.get() + 1, static_cast<uint32_t>(state));
    return message;
}

// The request has the id and the 13-byte length of the answer that ReadClock takes, but no clock
// fields are filled in here.
NetMessages::Buffer ClockRequest() { return NetMessages::MakeMessage(HLK_MessageId::kClock, 13); }

NetMessages::Buffer PingRequest(float engineTime)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kPingRequest, 5);
    PutF32(message.bytes.get() + 1, engineTime);
    return message;
}

NetMessages::Buffer Statistic(uint8_t index, float amount)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kStatistic, 6);
    message.bytes[1] = index;
    PutF32(message.bytes.get() + 2, amount);
    return message;
}

NetMessages::Buffer Chat(const std::string& text, uint64_t sender, uint8_t slot)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kChat, 266);
    // One byte less than the field, so the text never reaches byte 256. ReadChat counts on that
    // byte being the terminator and reads at most 255 bytes.
    const std::string cut = CutUtf8(text, kChatField - 1);
    std::memcpy(message.bytes.get() + 1, cut.data(), cut.size());
    PutU64(message.bytes.get() + 257, sender);
    message.bytes[265] = slot;
    return message;
}

NetMessages::Buffer DwarfTargetAction(uint64_t dwarf, bool start, uint64_t target, float duration)
{
    // The layout is 1 id byte, the dwarf's 8, the start flag at 9, the target at 11-18 and the
    // duration at 19-22. Byte 10 belongs to no field and is not written here.
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kDwarfTargetAction, 23);
    uint8_t* at = message.bytes.get();
    PutU64(at + 1, dwarf);
    at[9] = start ? 1 : 0;
    PutU64(at + 11, target);
    PutF32(at + 19, duration);
    return message;
}

NetMessages::Buffer ConnectRequest(const std::string& personaName, const uint8_t* ticket, uint32_t ticketSize,
                                   const std::string& passwordProof, bool skipPassword)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kConnectRequest, kConnectRequestSize);
    uint8_t* at = message.bytes.get();
    const std::string name = CutUtf8(personaName, kNameField - 1);
    std::memcpy(at + kNameOffset, name.data(), name.size());
    // A null ticket counts as length 0 whatever ticketSize says. A ticket longer than its field is
    // cut, and the length sent is the cut one: 1500 bytes go out as 1024, so the receiver is never
    // told of more bytes than were copied.
    const uint32_t length = ticket ? std::min(ticketSize, kTicketField) : 0;
    PutU32(at + kTicketLengthOffset, length);
    if (length > 0)
        std::memcpy(at + kTicketOffset, ticket, length);
    // The proof ends at byte 1406 at the latest, so it can reach neither the last byte of its
    // field nor the flag at 1408. Byte 1279, between the ticket's field and this one, is left
    // alone.
    const std::string proof = CutUtf8(passwordProof, kPasswordField - 1);
    std::memcpy(at + kPasswordOffset, proof.data(), proof.size());
    at[kSkipPasswordOffset] = skipPassword ? 1 : 0;
    return message;
}

NetMessages::Buffer CellFlags(int32_t x, int32_t y, uint16_t flags, uint8_t value)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kCellFlags, 12);
    uint8_t* at = message.bytes.get();
    PutU32(at + 1, static_cast<uint32_t>(x));
    PutU32(at + 5, static_cast<uint32_t>(y));
    // The low byte goes first, the order the readers here use for 16-bit values: 0x1234 is sent as
    // 34 12.
    at[9] = static_cast<uint8_t>(flags);
    at[10] = static_cast<uint8_t>(flags >> 8);
    at[11] = value;
    return message;
}

NetMessages::Buffer PlayerView(const NetworkHelper::PlayerView& view)
{
    // ReadPlayerView reads these same offsets, so the two must change together. Byte 1 is not
    // written and the slot starts at 2. Nothing is checked on this side, but the reader refuses a
    // slot outside 0-15 or a float that is not finite.
    NetMessages::Buffer message = NetMessages::MakeMessage(HLK_MessageId::kPlayerView, 22);
    uint8_t* at = message.bytes.get();
    PutU32(at + 2, static_cast<uint32_t>(view.slot));
    PutF32(at + 6, view.x);
    PutF32(at + 10, view.y);
    PutF32(at + 14, view.width);
    PutF32(at + 18, view.height);
    return message;
}

bool ReadServerInfo(const uint8_t* data, uint32_t size, ServerInfoMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kServerInfo, 10))
        return false;
    ServerInfoMsg msg;
    msg.serverId = GetU64(data + 1);
    msg.secure = data[9] != 0;
    // The nonce is optional: a packet of 10 to 25 bytes is still accepted and leaves it empty, and
    // from 26 bytes on exactly 16 are taken. Callers have to be ready for an empty nonce.
    if (size >= 10 + kNonceSize)
        msg.nonce.assign(data + 10, data + 10 + kNonceSize);
    if (msg.serverId == 0)
        return false;
    // The record is handed over only after the last check, and it replaces the old one whole: a
    // nonce left in out by an earlier message is gone even when this message brought none.
    out = std::move(msg);
    return true;
}

bool ReadChat(const uint8_t* data, uint32_t size, ChatMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kChat, 266))
        return false;
    // Byte 256 is the field's NUL: at most 255 bytes of text are read.
    out.text = FixedText(data + 1, kChatField - 1);
    out.sender = GetU64(data + 257);
    out.slot = data[265];
    return true;
}

namespace
{
// A cell chunk's grid size, first index and count, without its cells.
struct WorldCellsHead
{
    // Both ways of reading a chunk go through this head, so they refuse exactly the same packets.
    // Once it is filled, the sides are 1-500, the count is 1-20 and the run ends inside width ×
    // height.
    int32_t width = 0;
    int32_t height = 0;
    int32_t first = 0;
    int32_t count = 0;
};
// The head of a chunk; false for a chunk ReadWorldCells refuses.
bool ReadWorldCellsHead(const uint8_t* data, uint32_t size, WorldCellsHead& out)
{
    // 577 is 9 bytes before the cells, 20 records of 28 bytes (560) and the two int32 at 569 and
    // 573. A chunk with fewer cells must still have the full length, because first and count sit
    // behind the room for all 20.
    if (!Holds(data, size, HLK_MessageId::kWorldCells, 577))
        return false;
    const int32_t width = GetI32(data + 1);
    const int32_t height = GetI32(data + 5);
    const int32_t first = GetI32(data + 569);
    const int32_t count = GetI32(data + 573);
    // The sum is made in 64 bits because a first index near the int32 limit plus the count would
    // overflow. In a 10 × 10 world, first 90 with count 10 ends at 100 and passes, while first 91
    // is refused.
    if (width < 1 || width > kMaxWorldSide || height < 1 || height > kMaxWorldSide || !CountInRange(count) ||
        first < 0 || static_cast<int64_t>(first) + count > static_cast<int64_t>(width) * height)
        return false;
    out.width = width;
    out.height = height;
    out.first = first;
    out.count = count;
    return true;
}
} // namespace

bool ReadWorldCells(const uint8_t* data, uint32_t size, WorldCellsMsg& out)
{
    WorldCellsHead head;
    if (!ReadWorldCellsHead(data, size, head))
        return false;
    out.width = head.width;
    out.height = head.height;
    out.first = head.first;
    out.count = head.count;
    // Nothing can fail after the head has passed, so out is written directly. Entries from count
    // onwards keep what they held before and must not be used.
    for (int32_t i = 0; i < out.count; ++i)
        out.cells[static_cast<size_t>(i)] = ReadCell(data + 9 + 28 * i);
    return true;
}

bool ReadAndApplyWorldCells(IHLK_ClientWorld& world, const uint8_t* data, uint32_t size,
                            const std::vector<int32_t>& remap)
{
    // The head alone: the cells go from the packet straight to the grid, not through a record.
    WorldCellsHead head;
    if (!ReadWorldCellsHead(data, size, head))
        return false;
    // Only a world without a grid takes its size from the chunk. Once it has one, the sizes in
    // later chunks no longer change it.
    if (world.GetWidth() <= 0 || world.GetHeight() <= 0)
        world.Resize(head.width, head.height);
    // The head was checked against the packet's own size, and this checks it against the grid
    // really in place. A chunk of a 200 × 200 world starting at 15000 does not fit a 100 × 100
    // grid. It is dropped, yet the answer is true because the packet itself was well formed.
    if (static_cast<int64_t>(head.first) + head.count > static_cast<int64_t>(world.GetWidth()) * world.GetHeight())
        return true;
    const BlockRemap block{remap.data(), static_cast<int32_t>(remap.size())};
    // ReadCellRun writes count cells one after another from this pointer, so a run must be
    // contiguous for its whole length. When the world gives none, the cells are looked up singly
    // below.
    if (WorldCell* run = world.CellRun(head.first, head.count))
    {
        ReadCellRun(data + 9, head.count, run, block);
        return true;
    }
    // A cell the world does not give is skipped, and the rest of the chunk is still laid down.
    for (int32_t i = 0; i < head.count; ++i)
        if (WorldCell* cell = world.CellAt(head.first + i))
        {
            *cell = ReadCell(data + 9 + 28 * i);
            cell->front = block(cell->front);
            cell->back = block(cell->back);
        }
    return true;
}

bool ReadBlockNames(const uint8_t* data, uint32_t size, BlockNamesMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kBlockNames, 89))
        return false;
    const int32_t first = GetI32(data + 81);
    const int32_t count = GetI32(data + 85);
    if (!CountInRange(count) || first < 0 || first > kMaxWorldSide * kMaxWorldSide)
        return false;
    out.first = first;
    out.count = count;
    for (int32_t i = 0; i < count; ++i)
        out.hashes[static_cast<size_t>(i)] = GetU32(data + 1 + 4 * i);
    return true;
}

bool ReadBackgroundCells(const uint8_t* data, uint32_t size, BackgroundCellsMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kBackgroundCells, 257))
        return false;
    const int32_t first = GetI32(data + 249);
    const int32_t count = GetI32(data + 253);
    if (!CountInRange(count) || first < 0 || first > kMaxWorldSide * kMaxWorldSide)
        return false;
    out.first = first;
    out.count = count;
    for (int32_t i = 0; i < count; ++i)
    {
        // Records are 12 bytes apart starting at byte 9, and 9 + 20 × 12 = 249 is where the first
        // index lies. Within a record only bytes 0-1, 4-7 and 8 are used.
        const uint8_t* at = data + 9 + 12 * i;
        BackgroundCell& cell = out.cells[static_cast<size_t>(i)];
        cell.backgroundId = GetI16(at);
        cell.colour = GetU32(at + 4);
        cell.open = at[8];
    }
    return true;
}

bool ReadRegions(const uint8_t* data, uint32_t size, RegionsMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kBackgroundRegions, 409))
        return false;
    const int32_t first = GetI32(data + 401);
    const int32_t count = GetI32(data + 405);
    if (!CountInRange(count))
        return false;
    // The corners are checked while the records are being read, so a bad float may turn up in the
    // last one. The local record keeps out whole in that case.
    RegionsMsg msg;
    msg.first = first;
    msg.count = count;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* at = data + 1 + 20 * i;
        Region& region = msg.regions[static_cast<size_t>(i)];
        region.left = GetF32(at);
        region.top = GetF32(at + 4);
        region.right = GetF32(at + 8);
        region.bottom = GetF32(at + 12);
        region.background = GetI32(at + 16);
        if (!std::isfinite(region.left) || !std::isfinite(region.top) || !std::isfinite(region.right) ||
            !std::isfinite(region.bottom))
            return false;
    }
    out = msg;
    return true;
}

bool ReadSettings(const uint8_t* data, uint32_t size, SettingsMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kSettings, 66))
        return false;
    // ServerInfo::Read does no length check of its own. The 66 bytes demanded above cover it: the
    // settings start at byte 1 and the flag follows at 65.
    out.settings = ServerInfo::Read(data + 1);
    out.playerSaveFound = data[65] != 0;
    return true;
}

bool ReadWorldState(const uint8_t* data, uint32_t size, WorldStateMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kWorldState, 47))
        return false;
    // The only value that can be refused is tested before the first write to out. The fields read
    // end at byte 22, though the full 47 bytes are demanded.
    const float dayTime = GetF32(data + 2);
    if (!std::isfinite(dayTime))
        return false;
    out.dayPhase = data[1];
    out.dayTime = dayTime;
    out.landTop = data[6];
    out.shopX = GetI32(data + 7);
    out.shopY = GetI32(data + 11);
    out.homeX = GetI32(data + 15);
    out.homeY = GetI32(data + 19);
    return true;
}

bool ReadClock(const uint8_t* data, uint32_t size, ClockMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kClock, 13))
        return false;
    const float clock = GetF32(data + 1);
    const float dayTime = GetF32(data + 5);
    if (!std::isfinite(clock) || !std::isfinite(dayTime))
        return false;
    out.clock = clock;
    out.dayTime = dayTime;
    out.dayPhase = GetI32(data + 9);
    return true;
}

bool ReadPlayerView(const uint8_t* data, uint32_t size, NetworkHelper::PlayerView& out)
{
    if (!Holds(data, size, HLK_MessageId::kPlayerView, 22))
        return false;
    NetworkHelper::PlayerView view;
    view.slot = GetI32(data + 2);
    view.x = GetF32(data + 6);
    view.y = GetF32(data + 10);
    view.width = GetF32(data + 14);
    view.height = GetF32(data + 18);
    if (!ValidSlot(view.slot) || !std::isfinite(view.x) || !std::isfinite(view.y) || !std::isfinite(view.width) ||
        !std::isfinite(view.height))
        return false;
    out = view;
    return true;
}

bool ReadOwnColour(const uint8_t* data, uint32_t size, NetworkHelper::Colour& out)
{
    if (!Holds(data, size, HLK_MessageId::kOwnColour, 5))
        return false;
    // The three components are cut out of one word and the top byte is ignored: 0x00FF8000 gives
    // 255, 128, 0.
    const uint32_t word = GetU32(data + 1);
    out = {static_cast<int32_t>((word >> 16) & 255), static_cast<int32_t>((word >> 8) & 255),
           static_cast<int32_t>(word & 255)};
    return true;
}

bool ReadSlot(const uint8_t* data, uint32_t size, uint8_t id, int32_t& slot)
{
    // The id is a parameter because more than one message has this layout. The caller must pass
    // the id it expects, since any other one is refused.
    if (!Holds(data, size, id, 5))
        return false;
    const int32_t value = GetI32(data + 1);
    if (!ValidSlot(value))
        return false;
    slot = value;
    return true;
}

bool ReadRefused(const uint8_t* data, uint32_t size, int32_t& reason)
{
    if (!Holds(data, size, HLK_MessageId::kRefused, 5))
        return false;
    reason = GetI32(data + 1);
    return true;
}

bool ReadPlayerEvent(const uint8_t* data, uint32_t size, PlayerEventMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kPlayerEvent, 263))
        return false;
    out.storeId = GetU64(data + 1);
    out.name = FixedText(data + 9, kNameField);
    out.event = GetI32(data + 259);
    return true;
}

bool ReadPlayerRecord(const uint8_t* data, uint32_t size, PlayerRecordMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kPlayerRecord, 270))
        return false;
    // The slot is read ahead of its turn because it alone can be refused, and out must still be
    // untouched then.
    const int32_t slot = GetI32(data + 260);
    if (!ValidSlot(slot))
        return false;
    out.player.name = FixedText(data + 1, kNameField);
    out.first = data[251] != 0;
    out.player.storeId = GetU64(data + 252);
    out.player.slot = slot;
    out.player.value = data[264];
    out.player.active = data[265] != 0;
    out.player.value2 = GetI32(data + 266);
    return true;
}

bool ReadPingTime(const uint8_t* data, uint32_t size, float& engineTime)
{
    if (!Holds(data, size, HLK_MessageId::kPingTime, 5))
        return false;
    const float value = GetF32(data + 1);
    if (!std::isfinite(value))
        return false;
    engineTime = value;
    return true;
}

bool ReadPortalCell(const uint8_t* data, uint32_t size, int32_t& x, int32_t& y)
{
    if (!Holds(data, size, HLK_MessageId::kPortalCell, 9))
        return false;
    x = GetI32(data + 1);
    y = GetI32(data + 5);
    return true;
}

bool ReadTreeId(const uint8_t* data, uint32_t size, uint64_t& id)
{
    if (!Holds(data, size, HLK_MessageId::kTreeId, 9))
        return false;
    id = GetU64(data + 1);
    return true;
}

bool ReadEndStatistics(const uint8_t* data, uint32_t size, EndStatisticsMsg& out)
{
    if (!Holds(data, size, HLK_MessageId::kEndStatistics, 36))
        return false;
    // A local record again: the seventh total can be the one that is not finite, after six have
    // been stored. The totals take bytes 8-35, which makes up the 36 demanded.
    EndStatisticsMsg msg;
    msg.first = data[1] != 0;
    msg.last = data[2] != 0;
    msg.slot = GetI32(data + 3);
    msg.result = data[7] != 0;
    for (size_t i = 0; i < msg.totals.size(); ++i)
    {
        msg.totals[i] = GetF32(data + 8 + 4 * i);
        if (!std::isfinite(msg.totals[i]))
            return false;
    }
    out = msg;
    return true;
}

bool ReadReturningDwarf(const uint8_t* data, uint32_t size, HLK_ReturningDwarf& out)
{
    if (!Holds(data, size, HLK_MessageId::kReturningDwarf, HLK_ReturningDwarf::kSize) ||
        size > NetMessages::kLongestMessage)
        return false;
    HLK_ReturningDwarf dwarf;
    dwarf.soulState = GetI32(data + 17);
    dwarf.health = GetF32(data + 21);
    dwarf.maxHealth = GetF32(data + 25);
    dwarf.waiting = data[29] != 0;
    dwarf.deathNumber = GetI32(data + 41);
    dwarf.age = GetI32(data + 45);
    std::copy(data + 49, data + 49 + HLK_ReturningDwarf::kAppearanceSize, dwarf.appearance.begin());
    // Only the value 1 counts as set here, unlike the waiting flag above, for which any nonzero
    // byte will do.
    dwarf.female = data[165] == 1;
    dwarf.x = GetF32(data + 169);
    dwarf.y = GetF32(data + 173);
    for (size_t i = 0; i < HLK_ReturningDwarf::kSkills; ++i)
    {
        // The three hashes lie together at 177-188 and the three values at 189-200, not in pairs;
        // the owner then fills 201-204.
        dwarf.skillHashes[i] = GetU32(data + 177 + 4 * i);
        dwarf.skillValues[i] = GetF32(data + 189 + 4 * i);
    }
    dwarf.owner = GetI32(data + 201);
    // All floats are tested in one place before the copy to out. A float added to the record needs
    // its place in this list, or it would get through unchecked.
    for (float value : {dwarf.health, dwarf.maxHealth, dwarf.x, dwarf.y, dwarf.skillValues[0], dwarf.skillValues[1],
                        dwarf.skillValues[2]})
        if (!std::isfinite(value))
            return false;
    out = dwarf;
    return true;
}

int32_t TruncatedTotal(float total)
{
    // Converting a float outside the int32 range is undefined in C++, so the total is clamped
    // first: 3000000000 becomes 2147483520. The cast cuts towards zero, so 2.9 gives 2 and -2.9
    // gives -2. A clamp does not stop a NaN, so the total must be a number, as ReadEndStatistics
    // ensures for the totals it reads.
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    return static_cast<int32_t>(std::clamp(total, -kLimit, kLimit));
}

int32_t EndStatisticsScore(const std::array<float, 7>& totals)
{
    // Each total is truncated before it is weighted. Totals 2, 6, 3 and 0 of 100.9, 3, 2 and 1
    // give 100 + 15 + 20 - 100 = 35. The sum is made in 64 bits because even one weighted total
    // can exceed int32.
    const int64_t score = static_cast<int64_t>(TruncatedTotal(totals[2])) + 5 * int64_t{TruncatedTotal(totals[6])} +
                          10 * int64_t{TruncatedTotal(totals[3])} - 100 * int64_t{TruncatedTotal(totals[0])};
    return static_cast<int32_t>(
        std::clamp<int64_t>(score, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
void ApplyWorldCells(IHLK_ClientWorld& world, const WorldCellsMsg& msg, const std::vector<int32_t>& remap)
{
    if (world.GetWidth() <= 0 || world.GetHeight() <= 0)
        world.Resize(msg.width, msg.height);
    if (static_cast<int64_t>(msg.first) + msg.count > static_cast<int64_t>(world.GetWidth()) * world.GetHeight())
        return;
    const int32_t known = static_cast<int32_t>(remap.size());
    const auto block = [&remap, known](int16_t index) -> int16_t {
        return index < 0 || index >= known ? int16_t{-1} : static_cast<int16_t>(remap[static_cast<size_t>(index)]);
    };
    // The contiguous run is asked for once; when there is none, the loop looks up each cell by its
    // index and skips the ones the world does not give.
    WorldCell* run = msg.count > 0 ? world.CellRun(msg.first, msg.count) : nullptr;
    for (int32_t i = 0; i < msg.count; ++i)
        if (WorldCell* cell = run ? run + i : world.CellAt(msg.first + i))
        {
            *cell = msg.cells[static_cast<size_t>(i)];
            cell->front = block(cell->front);
            cell->back = block(cell->back);
        }
}

void ApplyBlockNames(IHLK_ClientWorld& world, const BlockNamesMsg& msg, std::vector<int32_t>& remap, size_t limit)
{
    if (msg.first == 0)
        remap.clear();
    // Names are appended in order of arrival, not placed by msg.first, so the chunks must come in
    // order. Each hash takes one entry whatever the lookup answers, which keeps the server's
    // indices aligned: after a first chunk of 20, index 20 is the second chunk's first name.
    for (int32_t i = 0; i < msg.count && remap.size() < limit; ++i)
        remap.push_back(world.FindBlockIndex(msg.hashes[static_cast<size_t>(i)]));
}
} // namespace HLK_ClientMessages

void ServerInfo::Write(uint8_t* out) const
{
    // The order here is the wire order and must match the pointer table in Read entry for entry.
    // The twelve words fill bytes 0-47, and the caller's buffer must have room up to the end of
    // further, which starts at 52.
    const int32_t words[12] = {gameId,      gameId2,           gameType,   planet,
                               maxPlayers,  technologyMode,    difficulty, maxDwarfs,
                               respawnTime, personalResources, manaCount,  manaReduction};
    for (int i = 0; i < 12; ++i)
        NetMessages::PutU32(out + 4 * i, static_cast<uint32_t>(words[i]));
    out[48] = unlimitedResources;
    std::memcpy(out + 49, pad.data(), pad.size());
    std::memcpy(out + 52, further.data(), further.size());
}

ServerInfo ServerInfo::Read(const uint8_t* in)
{
    ServerInfo info;
    // Pointers to the fields let one loop fill them in the order Write lists them. Swapping two
    // entries in only one of the tables would silently exchange two settings.
    int32_t* words[12] = {&info.gameId,      &info.gameId2,           &info.gameType,   &info.planet,
                          &info.maxPlayers,  &info.technologyMode,    &info.difficulty, &info.maxDwarfs,
                          &info.respawnTime, &info.personalResources, &info.manaCount,  &info.manaReduction};
    for (int i = 0; i < 12; ++i)
        *words[i] = static_cast<int32_t>(NetMessages::GetU32(in + 4 * i));
    info.unlimitedResources = in[48];
    std::memcpy(info.pad.data(), in + 49, info.pad.size());
    std::memcpy(info.further.data(), in + 52, info.further.size());
    return info;
}

namespace HLK_ClientState
{
const char* Name(int32_t state)
{
    static const char* const kNames[] = {"Unknown",
                                         "client idle",
                                         "client starting server",
                                         "client connecting",
                                         "client connection failure",
                                         "client start game server",
                                         "client connected",
                                         "client playing",
                                         "client joins to invite"};
    // The bound 8 is the last index of the table, so a new state needs both a name and a higher
    // bound. Any value outside, negative ones included, gives "Unknown".
    return state >= 0 && state <= 8 ? kNames[state] : kNames[0];
}
} // namespace HLK_ClientState
