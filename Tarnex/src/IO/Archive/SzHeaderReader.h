// Reads the table of a 7z archive ahead of the archive library: refuses a table that declares
// more than the pack holds, and learns which block (folder) each entry's data lives in and
// which methods and filters each block needs.
#pragma once

#include "Tarnex/src/IO/IStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tarnex
{
class SzHeaderReader
{
public:
    // A decoded table may grow to this many times its packed size (plus kHeaderSlack), and never
    // past kMaxHeaderSize: real tables compress a few times at most.
    static constexpr uint64_t kHeaderRatio = 256;
    static constexpr uint64_t kHeaderSlack = 1u << 20;
    static constexpr uint64_t kMaxHeaderSize = 256u << 20;
    // A coder of more streams than this is not one any 7z writer makes.
    static constexpr uint64_t kMaxCoderStreams = 32;

    // One block of the archive: the methods and filters of its coders, in stored order.
    struct Folder
    {
        std::vector<uint64_t> methods;
        uint64_t unpackSize = 0;
    };

    // What the table says about the entries, in archive order.
    struct Layout
    {
        bool known = false; // false when the table could not be read here
        std::vector<Folder> folders;
        std::vector<int32_t> entryFolder; // the folder of each entry; -1 for entries without data
    };

    enum class Verdict
    {
        kAccept,    // nothing beyond the pack; the layout may be known
        kTruncated, // a size or offset points past the end of the pack
        kChecksum,  // a checksum of the signature header or of the table does not match
        kDamaged,   // a count or a size does not hold
    };

    // Reads the signature header and the table of the pack. `why` says what was refused.
    Verdict Read(IStream& stream, Layout& layout, std::u16string& why);

    // "LZMA2", "BCJ", "ARM64" ...; a hexadecimal id for methods without a name.
    static std::u16string MethodName(uint64_t id);
    // Methods and filters the archive library reads.
    static bool LibrarySupports(uint64_t id);

private:
    class Cursor;
    struct Streams;

    // dataEnd: where the packed streams must end (the table's offset in the pack).
    Verdict ReadTable(const std::vector<uint8_t>& table, uint64_t dataEnd, IStream& stream, Layout& layout,
                      std::u16string& why, int depth);
    bool Decode(IStream& stream, const Streams& streams, std::vector<uint8_t>& out);
};
} // namespace Tarnex
