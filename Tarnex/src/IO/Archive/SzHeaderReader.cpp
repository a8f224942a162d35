// The 7z table read ahead of the archive library, with every count and size checked against the
// bytes that hold it. Only what the checks and the block layout need is kept.
#include "Tarnex/src/IO/Archive/SzHeaderReader.h"

#include "Tarnex/src/Log/LogRecord.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Tarnex
{
namespace
{
// The leading bytes of a 7z archive. Read tests them in the same condition as the header's
// checksum, so a pack that starts differently gets the kChecksum verdict too.
constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Offsets stored in the archive count from the end of this header, so they need 32 added before
// they are positions in the stream: a table offset of 100 means byte 132 of the pack.
constexpr uint64_t kSignatureHeaderSize = 32;

// Property ids of the table.
enum : uint64_t
{
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEncodedHeader = 0x17,
};

// Method and filter ids.
enum : uint64_t
{
    kCopy = 0x00,
    kDelta = 0x03,
    kArm64 = 0x0A,
    kRiscV = 0x0B,
    kLzma2 = 0x21,
    kSwap2 = 0x020302,
    kSwap4 = 0x020304,
    kLzma = 0x030101,
    kPpmd = 0x030401,
    kBcj = 0x03030103,
    kBcj2 = 0x0303011B,
    kPpc = 0x03030205,
    kIa64 = 0x03030401,
    kArm = 0x03030501,
    kArmThumb = 0x03030701,
    kSparc = 0x03030805,
    kDeflate = 0x040108,
    kDeflate64 = 0x040109,
    kBzip2 = 0x040202,
    kAes = 0x06F10701,
};

// Little-endian read that starts at the last byte and shifts upwards, leaving p[0] lowest: 2A 01
// followed by six zero bytes gives 0x012A, which is 298. The caller must have eight bytes at p.
uint64_t Le64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters. The
// casts come before the shifts because a plain byte is promoted to a signed int, where shifting
// the top byte by 24 could reach the sign bit.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t Crc32(const uint8_t* p, size_t n)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0)
    {
        // zlib takes the length as a uInt, which is narrower than size_t on 64-bit platforms.
        // Feeding at most 1 GiB at a time keeps the cast exact, and the running value carries over
        // from step to step.
        const uInt step = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
        crc = crc32(crc, p, step);
        p += step;
        n -= step;
    }
    return static_cast<uint32_t>(crc);
}

// a + b, false when it would not fit.
bool AddTo(uint64_t& a, uint64_t b)
{
    // Unsigned addition wraps silently, so the test has to come before the sum. When it fails, `a`
    // keeps its old value.
    if (a > std::numeric_limits<uint64_t>::max() - b)
        return false;
    a += b;
    return true;
}
} // namespace

// Reads the table's bytes and numbers; once a read fails every later read fails too.
// `overCount` marks a count that promises more items than the bytes left could describe.
class SzHeaderReader::Cursor
{
public:
    Cursor(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}

    bool ok() const { return m_ok; }
    bool overCount() const { return m_overCount; }
    // Reports nothing left after a failure, so bounds checks made on a failed cursor refuse any
    // size above zero.
    size_t Remaining() const { return m_ok ? static_cast<size_t>(m_end - m_p) : 0; }
    const uint8_t* Here() const { return m_p; }

    // Returns false so that callers can end with `return Fail()` or `test || Fail()`. It leaves
    // m_overCount alone: a failure that comes only through here means the table was not
    // understood, which ReadTable treats differently from a count that is too large.
    bool Fail()
    {
        m_ok = false;
        return false;
    }

    bool Byte(uint8_t& b)
    {
        if (!m_ok || m_p >= m_end)
            return Fail();
        b = *m_p++;
        return true;
    }

    // The table's variable-length number: the leading one bits of the first byte count the
    // bytes that follow.
    bool Number(uint64_t& value)
    {
        uint8_t first = 0;
        if (!Byte(first))
            return false;
        value = 0;
        uint8_t mask = 0x80;
        for (int i = 0; i < 8; ++i)
        {
            // Each leading one bit adds a following byte, lowest first; the first clear bit ends
            // the prefix, and the bits below it become the top of the value. For 85 2C the first
            // pass takes 2C as the low byte, the second finds bit 0x40 clear and adds 5 << 8,
            // giving 0x52C, which is 1324.
            if ((first & mask) == 0)
            {
                value |= static_cast<uint64_t>(first & (mask - 1)) << (8 * i);
                return true;
            }
            uint8_t next = 0;
            if (!Byte(next))
                return false;
            value |= static_cast<uint64_t>(next) << (8 * i);
            mask >>= 1;
        }
        // Reached when the first byte is 0xFF: it holds no value bits itself, and the eight bytes
        // after it have filled all 64 bits.
        return true;
    }

    // A count of items that each take at least one byte of what follows.
    bool Count(uint64_t& value, uint64_t slack = 0)
    {
        if (!Number(value))
            return false;
        // Callers size vectors from the value, so it is held to the bytes left before they
        // allocate. `slack` is for counts that store fewer items than they name: with a slack of
        // 1, a count of 5 passes when only 4 bytes remain.
        if (value > Remaining() + slack)
        {
            m_overCount = true;
            return Fail();
        }
        return true;
    }

    bool Skip(uint64_t n)
    {
        if (!m_ok || n > Remaining())
        {
            // Only the first failure may set the mark. After an earlier one Remaining() is 0, and
            // any skip would look too long although no size was at fault.
            if (m_ok)
                m_overCount = true;
            return Fail();
        }
        m_p += n;
        return true;
    }

    bool Expect(uint64_t id)
    {
        uint64_t got = 0;
        // The id is consumed whether or not it matches. A mismatch fails the cursor as well as
        // returning false, so the caller cannot read on from the wrong place.
        return Number(got) && (got == id || Fail());
    }

    // A bit vector of n items, first item in the top bit.
    bool Bits(uint64_t n, std::vector<bool>& out)
    {
        // Checked before the vector is allocated. The division rounds down, so up to seven items
        // too many can pass here; the Byte call in the loop then fails for them.
        if (n / 8 > Remaining())
        {
            m_overCount = true;
            return Fail();
        }
        out.assign(static_cast<size_t>(n), false);
        uint8_t byte = 0;
        for (uint64_t i = 0; i < n; ++i)
        {
            // A new byte is fetched at items 0, 8, 16 and so on. Ten items take two bytes, and
            // item 9 is the 0x40 bit of the second; the unused low bits of the last byte are
            // ignored.
            if (i % 8 == 0 && !Byte(byte))
                return false;
            out[static_cast<size_t>(i)] = (byte & (0x80 >> (i % 8))) != 0;
        }
        return true;
    }

    // Checksums of n items: an all-defined byte, else a bit vector, then one word per defined item.
    bool Digests(uint64_t n, std::vector<bool>& defined, std::vector<uint32_t>& crcs)
    {
        uint8_t all = 0;
        if (!Byte(all))
            return false;
        // With the all-defined byte set, each item needs a four-byte word, so n can be held to a
        // quarter of the remaining bytes before allocating. Otherwise Bits makes the size check
        // for its own vector.
        if (all)
        {
            if (n > Remaining() / 4)
            {
                m_overCount = true;
                return Fail();
            }
            defined.assign(static_cast<size_t>(n), true);
        }
        else if (!Bits(n, defined))
            return false;
        // Both vectors get n entries, so callers can index them alike. An item without a checksum
        // keeps 0 here, and only `defined` tells it from a stored checksum of 0.
        crcs.assign(static_cast<size_t>(n), 0);
        for (uint64_t i = 0; i < n; ++i)
        {
            if (!defined[static_cast<size_t>(i)])
                continue;
            // Skip is called for its failure: with fewer than four bytes left it cannot succeed,
            // and it records that the table promised more than it holds.
            if (Remaining() < 4)
                return Skip(4);
            crcs[static_cast<size_t>(i)] = Le32(m_p);
            m_p += 4;
        }
        return true;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_ok = true;
    bool m_overCount = false;
};

// The stream description of one table. Parse fills it from a Cursor in stored order, and the
// sections depend on each other: the folders set how many unpack sizes and stream counts follow.
// Decode and ReadTable use it only after Parse has returned true.
struct SzHeaderReader::Streams
{
    struct Coder
    {
        uint64_t method = 0;
        std::vector<uint8_t> properties;
    };
    struct FolderInfo
    {
        std::vector<Coder> coders;
        std::vector<uint64_t> unpackSizes; // one per output stream of its coders
        uint64_t mainOutput = 0;           // the output no other coder reads: the folder's data
        uint64_t packedStreams = 0;
        bool hasCrc = false;
        uint32_t crc = 0;

        // Yields 0 when no sizes have been set, so a folder that was not parsed does not index an
        // empty vector.
        uint64_t UnpackSize() const { return mainOutput < unpackSizes.size() ? unpackSizes[mainOutput] : 0; }
    };

    uint64_t packPos = 0;
    std::vector<uint64_t> packSizes;
    std::vector<FolderInfo> folders;
    std::vector<uint64_t> unpackStreams; // per folder

    bool Parse(Cursor& c);
    bool ParsePackInfo(Cursor& c);
    bool ParseFolder(Cursor& c, FolderInfo& f);
    bool ParseUnpackInfo(Cursor& c);
    bool ParseSubStreams(Cursor& c);

    // Where the packed streams end, counted from the end of the signature header.
    bool PackedEnd(uint64_t& end) const
    {
        end = packPos;
        for (uint64_t s : packSizes)
            if (!AddTo(end, s))
                return false;
        return true;
    }
};

// The three sections are optional but come in a fixed order. `id` holds the next unread id
// throughout: each section that is present is parsed and then replaces it with the id that
// follows, so an absent one falls through to the next test.
bool SzHeaderReader::Streams::Parse(Cursor& c)
{
    uint64_t id = 0;
    if (!c.Number(id))
        return false;
    if (id == kPackInfo)
    {
        if (!ParsePackInfo(c) || !c.Number(id))
            return false;
    }
    if (id == kUnpackInfo)
    {
        if (!ParseUnpackInfo(c) || !c.Number(id))
            return false;
    }
    // A folder holds one stream unless the sub-stream section says otherwise. This must run after
    // the folders are known and before ParseSubStreams, which walks this vector to learn how many
    // counts to read.
    unpackStreams.assign(folders.size(), 1);
    if (id == kSubStreamsInfo)
    {
        if (!ParseSubStreams(c) || !c.Number(id))
            return false;
    }
    return id == kEnd || c.Fail();
}

bool SzHeaderReader::Streams::ParsePackInfo(Cursor& c)
{
    uint64_t count = 0;
    if (!c.Number(packPos) || !c.Count(count))
        return false;
    packSizes.assign(static_cast<size_t>(count), 0);
    uint64_t id = 0;
    if (!c.Number(id))
        return false;
    if (id == kSize)
    {
        // Without a size section the entries stay 0, so the streams then add nothing to PackedEnd.
        for (uint64_t& size : packSizes)
            if (!c.Number(size))
                return false;
        if (!c.Number(id))
            return false;
    }
    // Checksums of packed streams are read only to move the cursor past them; the results are
    // dropped.
    if (id == kCrc)
    {
        std::vector<bool> defined;
        std::vector<uint32_t> crcs;
        if (!c.Digests(count, defined, crcs) || !c.Number(id))
            return false;
    }
    return id == kEnd || c.Fail();
}

bool SzHeaderReader::Streams::ParseFolder(Cursor& c, FolderInfo& f)
{
    uint64_t coders = 0;
    // The cap keeps the later sums small: 32 coders of at most 32 inputs and 32 outputs give no
    // more than 1024 of either. A count of zero fails too, since a folder needs a coder to produce
    // its data.
    if (!c.Count(coders) || coders == 0 || coders > kMaxCoderStreams)
        return c.Fail();
    uint64_t inputs = 0;
    uint64_t outputs = 0;
    for (uint64_t i = 0; i < coders; ++i)
    {
        uint8_t flags = 0;
        if (!c.Byte(flags))
            return false;
        const unsigned idSize = flags & 0x0F;
        // Alternative methods (bit 7) were never written by any 7z writer.
        if (idSize > 8 || (flags & 0x80) || c.Remaining() < idSize)
            return c.Fail();
        Coder coder;
        // Method ids are stored highest byte first, unlike the other numbers here: 03 01 01
        // becomes 0x030101, which is kLzma. The loop reads through Here() without checks and
        // relies on the Remaining test above.
        for (unsigned k = 0; k < idSize; ++k)
            coder.method = (coder.method << 8) | c.Here()[k];
        c.Skip(idSize);
        uint64_t in = 1;
        uint64_t out = 1;
        // Stream counts are stored only for coders with this flag; the others have one input and
        // one output.
        if ((flags & 0x10) && (!c.Number(in) || !c.Number(out)))
            return false;
        if (in > kMaxCoderStreams || out > kMaxCoderStreams)
            return c.Fail();
        inputs += in;
        outputs += out;
        if (flags & 0x20)
        {
            uint64_t size = 0;
            if (!c.Number(size) || size > c.Remaining())
                return c.Skip(size); // fails, marking a size beyond the table
            // The bytes are copied before the cursor moves on. Decode later hands them to liblzma
            // as the coder's properties.
            coder.properties.assign(c.Here(), c.Here() + size);
            c.Skip(size);
        }
        f.coders.push_back(std::move(coder));
    }
    // Every output but one is bound to an input, so outputs - 1 inputs must exist. Without this
    // test the subtraction for packedStreams below would wrap round to a huge number.
    if (outputs == 0 || inputs + 1 < outputs)
        return c.Fail();
    std::vector<bool> bound(static_cast<size_t>(outputs), false);
    for (uint64_t i = 0; i + 1 < outputs; ++i)
    {
        uint64_t in = 0;
        uint64_t out = 0;
        if (!c.Number(in) || !c.Number(out) || in >= inputs || out >= outputs)
            return c.Fail();
        bound[static_cast<size_t>(out)] = true;
    }
    // At most outputs - 1 entries were marked, so the search finds a free one. Two single-stream
    // coders in a chain have 2 inputs, 2 outputs and one binding: one output stays free, and 2 - 1
    // leaves one packed stream.
    f.mainOutput = static_cast<uint64_t>(std::find(bound.begin(), bound.end(), false) - bound.begin());
    f.packedStreams = inputs - (outputs - 1);
    // Indices of the packed streams are stored only when there is more than one. They are read to
    // keep the cursor in step, and their values are not used.
    if (f.packedStreams > 1)
    {
        for (uint64_t i = 0; i < f.packedStreams; ++i)
        {
            uint64_t index = 0;
            if (!c.Number(index))
                return false;
        }
    }
    // The sizes come after all the folders in the table. This sets how many numbers
    // ParseUnpackInfo reads back for this folder.
    f.unpackSizes.assign(static_cast<size_t>(outputs), 0);
    return true;
}

bool SzHeaderReader::Streams::ParseUnpackInfo(Cursor& c)
{
    uint64_t count = 0;
    uint8_t external = 0;
    // Only folders stored in place are read; a nonzero `external` byte fails. After a count that
    // was too large, the extra Fail does no harm, because the over-count mark stays set.
    if (!c.Expect(kFolder) || !c.Count(count) || !c.Byte(external) || external != 0)
        return c.Fail();
    folders.resize(static_cast<size_t>(count));
    for (FolderInfo& f : folders)
        if (!ParseFolder(c, f))
            return false;
    if (!c.Expect(kCodersUnpackSize))
        return false;
    // Second pass over the folders: one size for each coder output, in the order the folders were
    // parsed.
    for (FolderInfo& f : folders)
        for (uint64_t& size : f.unpackSizes)
            if (!c.Number(size))
                return false;
    uint64_t id = 0;
    if (!c.Number(id))
        return false;
    if (id == kCrc)
    {
        std::vector<bool> defined;
        std::vector<uint32_t> crcs;
        if (!c.Digests(count, defined, crcs) || !c.Number(id))
            return false;
        for (size_t i = 0; i < folders.size(); ++i)
        {
            folders[i].hasCrc = defined[i];
            folders[i].crc = crcs[i];
        }
    }
    return id == kEnd || c.Fail();
}

bool SzHeaderReader::Streams::ParseSubStreams(Cursor& c)
{
    uint64_t id = 0;
    if (!c.Number(id))
        return false;
    if (id == kNumUnpackStream)
    {
        // A folder of n streams stores only n - 1 sizes, hence the slack of one.
        for (uint64_t& n : unpackStreams)
            if (!c.Count(n, 1))
                return false;
        if (!c.Number(id))
            return false;
    }
    if (id == kSize)
    {
        // The last size of a folder is not stored, as it is what the others leave over. Three
        // streams take two numbers; one or none takes nothing. The sizes are not kept, since the
        // layout needs only the number of streams in each folder.
        for (uint64_t n : unpackStreams)
        {
            for (uint64_t k = 1; k < n; ++k)
            {
                uint64_t size = 0;
                if (!c.Number(size))
                    return false;
            }
        }
        if (!c.Number(id))
            return false;
    }
    if (id == kCrc)
    {
        // Checksums of the streams whose folder checksum does not already cover them.
        uint64_t unknown = 0;
        // A folder with a single stream and a checksum of its own adds nothing, any other adds all
        // its streams. Folders of 1 stream with a checksum and 3 streams give 3 digests. The sum
        // is checked because it becomes the item count for Digests.
        for (size_t i = 0; i < folders.size(); ++i)
            if (!(unpackStreams[i] == 1 && folders[i].hasCrc) && !AddTo(unknown, unpackStreams[i]))
                return c.Fail();
        std::vector<bool> defined;
        std::vector<uint32_t> crcs;
        if (!c.Digests(unknown, defined, crcs) || !c.Number(id))
            return false;
    }
    return id == kEnd || c.Fail();
}

std::u16string SzHeaderReader::MethodName(uint64_t id)
{
    switch (id)
    {
    case kCopy: return u"Copy";
    case kDelta: return u"Delta";
    case kArm64: return u"ARM64";
    case kRiscV: return u"RISCV";
    case kLzma2: return u"LZMA2";
    case kSwap2: return u"Swap2";
    case kSwap4: return u"Swap4";
    case kLzma: return u"LZMA";
    case kPpmd: return u"PPMd";
    case kBcj: return u"BCJ";
    case kBcj2: return u"BCJ2";
    case kPpc: return u"PPC";
    case kIa64: return u"IA64";
    case kArm: return u"ARM";
    case kArmThumb: return u"ARMT";
    case kSparc: return u"SPARC";
    case kDeflate: return u"Deflate";
    case kDeflate64: return u"Deflate64";
    case kBzip2: return u"BZip2";
    case kAes: return u"7zAES";
    default: break;
    }
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string hex;
    // Digits come out lowest first and are put in front, so 0x1234 reads in the usual order and
    // has no leading zeros.
    do
    {
        hex.insert(hex.begin(), digits[id & 0xF]);
        id >>= 4;
    } while (id);
    return u"method 0x" + hex;
}

// Narrower than MethodName: ARM64, RISCV, Swap2, Swap4, Deflate64 and 7zAES have names but return
// false here, as does any id that is not listed.
bool SzHeaderReader::LibrarySupports(uint64_t id)
{
    switch (id)
    {
    case kCopy:
    case kDelta:
    case kLzma2:
    case kLzma:
    case kPpmd:
    case kBcj:
    case kBcj2:
    case kPpc:
    case kIa64:
    case kArm:
    case kArmThumb:
    case kSparc:
    case kDeflate:
    case kBzip2: return true;
    default: return false;
    }
}

// Unpacks an encoded table into `out`. The caller must already have held the packed size to the
// pack and the unpacked size to its limit, because both are allocated here as declared. False
// means only that this reader cannot unpack the table.
bool SzHeaderReader::Decode(IStream& stream, const Streams& streams, std::vector<uint8_t>& out)
{
    // Only the forms 7z writers use for their tables: one LZMA, LZMA2 or stored stream.
    if (streams.folders.size() != 1 || streams.packSizes.size() != 1)
        return false;
    const Streams::FolderInfo& f = streams.folders[0];
    if (f.coders.size() != 1 || f.packedStreams != 1)
        return false;
    const uint64_t method = f.coders[0].method;
    if (method != kCopy && method != kLzma && method != kLzma2)
        return false;
    std::vector<uint8_t> packed(static_cast<size_t>(streams.packSizes[0]));
    if (!stream.SetPosition(kSignatureHeaderSize + streams.packPos))
        return false;
    StreamResult r = stream.Read(packed.data(), packed.size());
    if (!r.ok || r.value != packed.size())
        return false;
    const uint64_t size = f.UnpackSize();
    if (method == kCopy)
    {
        if (size != packed.size())
            return false;
        out = std::move(packed);
    }
    else
    {
        // liblzma reads the filter array up to the entry with LZMA_VLI_UNKNOWN. The properties
        // call allocates the options of the first entry with the default allocator, which is why
        // std::free releases them below.
        lzma_filter filters[2] = {{method == kLzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, nullptr},
                                  {LZMA_VLI_UNKNOWN, nullptr}};
        const std::vector<uint8_t>& props = f.coders[0].properties;
        if (lzma_properties_decode(&filters[0], nullptr, props.data(), props.size()) != LZMA_OK)
            return false;
        // No match reaches further back than the output so far: a larger dictionary than the
        // table itself is never needed, whatever the properties claim.
        auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
        // A table of 100000 bytes with a 16 MiB dictionary gets 100000, and one of 500 bytes gets
        // the library's minimum. The upper bound is the declared dictionary, so the result fits 32
        // bits.
        options->dict_size = static_cast<uint32_t>(
            std::clamp<uint64_t>(size, LZMA_DICT_SIZE_MIN, std::max<uint64_t>(options->dict_size, LZMA_DICT_SIZE_MIN)));
        lzma_stream z = LZMA_STREAM_INIT;
        lzma_ret ret = lzma_raw_decoder(&z, filters);
        std::free(filters[0].options);
        if (ret != LZMA_OK)
            return false;
        out.assign(static_cast<size_t>(size), 0);
        z.next_in = packed.data();
        z.avail_in = packed.size();
        z.next_out = out.data();
        z.avail_out = out.size();
        // Stops when the output is full, the library reports anything but LZMA_OK, or a call
        // neither takes nor gives a byte; the last test keeps cut-off input from looping for ever.
        while (z.avail_out > 0)
        {
            const size_t before = z.avail_out + z.avail_in;
            ret = lzma_code(&z, LZMA_RUN);
            if (ret != LZMA_OK || z.avail_out + z.avail_in == before)
                break;
        }
        // Success is judged by the output being full and not by the return code, since raw LZMA
        // data may have no end marker. The state is noted before lzma_end releases the decoder.
        const bool full = z.avail_out == 0;
        lzma_end(&z);
        if (!full)
            return false;
    }
    return !f.hasCrc || Crc32(out.data(), out.size()) == f.crc;
}

SzHeaderReader::Verdict SzHeaderReader::Read(IStream& stream, Layout& layout, std::u16string& why)
{
    layout = Layout();
    const int64_t size = stream.Size();
    uint8_t head[kSignatureHeaderSize];
    if (size < 0 || !stream.SetPosition(0))
    {
        why = u"the pack cannot be read";
        return Verdict::kTruncated;
    }
    StreamResult r = stream.Read(head, sizeof head);
    if (!r.ok || r.value != sizeof head)
    {
        why = u"the signature header is cut short";
        return Verdict::kTruncated;
    }
    // The 20 bytes from offset 12 hold the table's offset, size and checksum, and the word at
    // offset 8 covers them. Nothing from those fields is used before this passes.
    if (std::memcmp(head, kSignature, sizeof kSignature) != 0 || Crc32(head + 12, 20) != Le32(head + 8))
    {
        why = u"the signature header's checksum does not match";
        return Verdict::kChecksum;
    }
    const uint64_t packSize = static_cast<uint64_t>(size);
    const uint64_t offset = Le64(head + 12);
    const uint64_t tableSize = Le64(head + 20);
    if (tableSize == 0)
    {
        layout.known = offset == 0;
        return Verdict::kAccept; // an archive without entries
    }
    uint64_t tableEnd = kSignatureHeaderSize;
    // Offset and size are 64-bit values from the pack, so both sums are checked for overflow. This
    // must come before the table is allocated: afterwards its size is known not to exceed the
    // pack.
    if (!AddTo(tableEnd, offset) || !AddTo(tableEnd, tableSize) || tableEnd > packSize)
    {
        why = u"the table lies beyond the end of the pack";
        return Verdict::kTruncated;
    }
    std::vector<uint8_t> table(static_cast<size_t>(tableSize));
    if (!stream.SetPosition(kSignatureHeaderSize + offset) || !(r = stream.Read(table.data(), table.size())).ok ||
        r.value != table.size())
    {
        why = u"the table cannot be read";
        return Verdict::kTruncated;
    }
    if (Crc32(table.data(), table.size()) != Le32(head + 28))
    {
        why = u"the table's checksum does not match";
        return Verdict::kChecksum;
    }
    // Every packed stream lies between the signature header and the table.
    return ReadTable(table, kSignatureHeaderSize + offset, stream, layout, why, 0);
}

// Reads one table. An encoded table is unpacked and read by a second call with `depth` 1; a table
// that is still encoded at that depth is accepted without a layout, so the recursion ends there.
SzHeaderReader::Verdict SzHeaderReader::ReadTable(const std::vector<uint8_t>& table, uint64_t dataEnd, IStream& stream,
                                                  Layout& layout, std::u16string& why, int depth)
{
    Cursor c(table.data(), table.size());
    auto damaged = [&](const char16_t* text) {
        why = text;
        return Verdict::kDamaged;
    };
    // A count promising more than its bytes can hold is refused; anything else this reader
    // does not follow is left to the archive library, without a layout.
    auto unread = [&]() {
        return c.overCount() ? damaged(u"the table declares more items than it holds") : Verdict::kAccept;
    };
    // With dataEnd at 182, packed streams of 100 and 50 bytes from position 0 just fit, because
    // 150 + 32 is 182. A sum that overflows counts as beyond.
    auto beyondPack = [&](const Streams& s) {
        uint64_t end = 0;
        return !s.PackedEnd(end) || !AddTo(end, kSignatureHeaderSize) || end > dataEnd;
    };

    uint64_t id = 0;
    if (!c.Number(id))
        return Verdict::kAccept;
    if (id == kEncodedHeader)
    {
        Streams streams;
        if (!streams.Parse(c))
            return unread();
        if (beyondPack(streams))
        {
            why = u"the packed table lies outside the pack's data";
            return Verdict::kTruncated;
        }
        uint64_t packed = 0;
        // Already known to succeed from beyondPack. Taking packPos off leaves the bytes of the
        // packed streams alone, which the ratio is applied to: 1000 packed bytes allow 256000 +
        // 1048576 unpacked.
        streams.PackedEnd(packed);
        packed -= streams.packPos;
        const uint64_t limit = std::min(kMaxHeaderSize, packed * kHeaderRatio + kHeaderSlack);
        // Must come before Decode, which allocates the declared size.
        for (const Streams::FolderInfo& f : streams.folders)
            for (uint64_t s : f.unpackSizes)
                if (s > limit)
                {
                    LogRecord text;
                    text.AppendWide(u"the packed table declares ")
                        .AppendInt(static_cast<int64_t>(std::min<uint64_t>(s, INT64_MAX)));
                    why = text.AppendWide(u" bytes").Text();
                    return Verdict::kDamaged;
                }
        std::vector<uint8_t> decoded;
        if (depth > 0 || !Decode(stream, streams, decoded))
            return Verdict::kAccept;
        return ReadTable(decoded, dataEnd, stream, layout, why, depth + 1);
    }
    if (id != kHeader)
        return Verdict::kAccept;

    Streams main;
    if (!c.Number(id))
        return unread();
    if (id == kArchiveProperties)
    {
        for (;;)
        {
            uint64_t type = 0;
            uint64_t size = 0;
            if (!c.Number(type))
                return unread();
            if (type == kEnd)
                break;
            if (!c.Number(size) || !c.Skip(size))
                return unread();
        }
        if (!c.Number(id))
            return unread();
    }
    if (id == kAdditionalStreamsInfo)
    {
        // Parsed only to find where the section ends; the streams are discarded.
        Streams additional;
        if (!additional.Parse(c) || !c.Number(id))
            return unread();
    }
    if (id == kMainStreamsInfo)
    {
        if (!main.Parse(c))
            return unread();
        if (beyondPack(main))
        {
            why = u"the packed data lies outside the pack's data";
            return Verdict::kTruncated;
        }
        if (!c.Number(id))
            return unread();
    }
    uint64_t files = 0;
    std::vector<bool> emptyStream;
    if (id == kFilesInfo)
    {
        if (!c.Count(files))
            return unread();
        for (;;)
        {
            uint64_t type = 0;
            uint64_t size = 0;
            if (!c.Number(type))
                return unread();
            if (type == kEnd)
                break;
            if (!c.Number(size))
                return unread();
            if (size > c.Remaining())
            {
                c.Skip(size); // marks the count as beyond the table
                return unread();
            }
            if (type == kEmptyStream)
            {
                // A cursor of its own keeps the bit vector inside this property. The main cursor
                // is still at the start of the data, so the Skip below passes over a property of
                // any type in the same way.
                Cursor bits(c.Here(), static_cast<size_t>(size));
                if (!bits.Bits(files, emptyStream))
                    return unread();
            }
            c.Skip(size);
        }
        if (!c.Number(id))
            return unread();
    }
    if (id != kEnd)
        return unread();

    // Each entry with data takes the next stream; the streams fill the folders in order.
    layout.folders.reserve(main.folders.size());
    for (const Streams::FolderInfo& f : main.folders)
    {
        Folder folder;
        folder.unpackSize = f.UnpackSize();
        for (const Streams::Coder& coder : f.coders)
            folder.methods.push_back(coder.method);
        layout.folders.push_back(std::move(folder));
    }
    layout.entryFolder.assign(static_cast<size_t>(files), -1);
    size_t folder = 0;
    uint64_t left = main.unpackStreams.empty() ? 0 : main.unpackStreams[0];
    // With 2 streams in folder 0 and 1 in folder 1, the entries a, b (empty), c, d get 0, -1, 0,
    // 1. Folders without streams are stepped over by the inner loop, and without an empty-stream
    // property every entry takes a stream.
    for (size_t i = 0; i < layout.entryFolder.size(); ++i)
    {
        if (i < emptyStream.size() && emptyStream[i])
            continue;
        while (left == 0)
        {
            if (++folder >= main.unpackStreams.size())
            {
                // More entries with data than streams: the half-filled layout is dropped, so that
                // `known` stays false and the folders already assigned are not used.
                layout = Layout();
                return Verdict::kAccept;
            }
            left = main.unpackStreams[folder];
        }
        layout.entryFolder[i] = static_cast<int32_t>(folder);
        --left;
    }
    layout.known = true;
    return Verdict::kAccept;
}
} // namespace Tarnex
