// Writes small zip files byte by byte, so that tests control every name, method and size field.
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace iotest
{
// Describes one entry for BuildZip. Names are written as given, so a test can use any bytes,
// separators or length up to what a 16-bit length field holds.
struct ZipEntrySpec
{
    std::string name;             // raw bytes of the name as stored
    std::string data;             // uncompressed content
    int method = 0;               // 0 stored, 8 deflate, 12 bzip2
    // Goes into both headers of the entry, while the packed size and checksum still describe the
    // real data.
    std::optional<uint32_t> size; // a size to claim instead of the real one
};

// Low byte first, as zip stores numbers. Bits above the lowest 16 are dropped.
inline void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, so 0x04034b50 comes out as 50 4B 03 04, the "PK" mark of a local header.
inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Methods 0 and 8 are handled by name, and any other number falls through to bzip2.
inline std::string Compress(const std::string& data, int method)
{
    if (method == 0)
        return data;
    if (method == 8)
    {
        z_stream z{};
        // The negative window size asks for raw deflate data without zlib's header and trailer,
        // which is the form a zip entry holds.
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        // Room for the worst case, so the single Z_FINISH call can write the complete stream.
        std::string out(deflateBound(&z, data.size()) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        // The length must be taken before deflateEnd releases the stream.
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
    // bzip2 asks for one percent plus 600 bytes beyond the input. For 5000 bytes this gives 5000 +
    // 50 + 700 = 5750.
    std::string out(data.size() + data.size() / 100 + 700, '\0');
    unsigned outLen = static_cast<unsigned>(out.size());
    // outLen carries the buffer size in and the compressed length out.
    if (BZ2_bzBuffToBuffCompress(out.data(), &outLen, const_cast<char*>(data.data()),
                                 static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2");
    out.resize(outLen);
    return out;
}

// Collects the local headers with their data in one string and the directory in another, then
// appends the directory and the end record. An empty list gives a zip of just the end record.
inline std::string BuildZip(const std::vector<ZipEntrySpec>& entries)
{
    std::string out, central;
    for (const ZipEntrySpec& e : entries)
    {
        const std::string packed = Compress(e.data, e.method);
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const uint32_t size = e.size.value_or(static_cast<uint32_t>(e.data.size()));
        // Taken before the local header is appended, because the directory must point at that
        // header.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t dosTime = 0x5A210000; // a fixed date and time
        // Both headers share most fields in the same order, so one function writes the two and
        // adds the directory's extras: 30 bytes before the name for a local header, 46 for a
        // directory one.
        auto header = [&](std::string& h, bool isCentral) {
            Put32(h, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                Put16(h, 20);
            Put16(h, e.method == 12 ? 46 : 20);
            // The flags stay zero: no encryption, and no mark that the name is UTF-8.
            Put16(h, 0);
            Put16(h, static_cast<uint32_t>(e.method));
            Put32(h, dosTime);
            Put32(h, crc);
            Put32(h, static_cast<uint32_t>(packed.size()));
            Put32(h, size);
            Put16(h, static_cast<uint32_t>(e.name.size()));
            Put16(h, 0);
            if (isCentral)
            {
                Put16(h, 0);
                Put16(h, 0);
                Put16(h, 0);
                Put32(h, 0);
                Put32(h, offset);
            }
            h += e.name;
        };
        header(out, false);
        out += packed;
        header(central, true);
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // Entries on this disk and in total. Both fields are 16 bits wide, so the builder can describe
    // at most 65535 entries.
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}
} // namespace iotest
