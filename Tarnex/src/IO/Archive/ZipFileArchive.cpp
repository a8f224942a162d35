// Zip packs through minizip over an engine stream; bzip2 entries are read raw and unpacked here.
#include "Tarnex/src/IO/Archive/ZipFileArchive.h"

#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/portable/Portable.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>

namespace Tarnex
{
namespace
{
constexpr int kMethodStored = 0;
constexpr int kMethodDeflate = 8;
constexpr int kMethodBzip2 = 12;
// Buffers of entries above this size grow as their data arrives, so that a size claimed by a
// damaged header costs no more memory than the data really holds.
constexpr size_t kDirectAllocation = 64u << 20;

IStream* StreamOf(voidpf stream) { return static_cast<IStream*>(stream); }

voidpf ZCALLBACK ZipOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ZipRead(voidpf, voidpf stream, void* buf, uLong size)
{
    StreamResult r = StreamOf(stream)->Read(buf, size);
    return r.ok ? static_cast<uLong>(r.value) : 0;
}

uLong ZCALLBACK ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK ZipTell(voidpf, voidpf stream)
{
    StreamResult r = StreamOf(stream)->Tell();
    return r.ok ? r.value : 0;
}

long ZCALLBACK ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    IStream* s = StreamOf(stream);
    uint64_t position = 0;
    switch (origin)
    {
    case ZLIB_FILEFUNC_SEEK_SET:
        position = offset;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
    {
        StreamResult t = s->Tell();
        if (!t.ok)
            return 1;
        position = t.value + offset;
        break;
    }
    case ZLIB_FILEFUNC_SEEK_END:
        position = static_cast<uint64_t>(s->Size()) + offset;
        break;
    default:
        return 1;
    }
    return s->SetPosition(position) ? 0 : 1;
}

int ZCALLBACK ZipClose(voidpf, voidpf) { return 0; }
int ZCALLBACK ZipError(voidpf, voidpf) { return 0; }

bool DecodeCp866(std::string_view raw, std::u16string& out)
{
    out.clear();
    for (char ch : raw)
    {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(b);
        else if (b <= 0xAF)
            out.push_back(static_cast<char16_t>(0x410 + (b - 0x80)));
        else if (b >= 0xE0 && b <= 0xEF)
            out.push_back(static_cast<char16_t>(0x440 + (b - 0xE0)));
        else if (b == 0xF0)
            out.push_back(0x401);
        else if (b == 0xF1)
            out.push_back(0x451);
        else
            return false;
    }
    return true;
}
} // namespace

ZipFileArchive::ZipFileArchive(std::shared_ptr<IStream> stream, std::shared_ptr<ILogger> logger,
                               std::string password)
    : m_stream(std::move(stream)), m_logger(std::move(logger)), m_password(std::move(password))
{
    m_functions.zopen64_file = ZipOpen;
    m_functions.zread_file = ZipRead;
    m_functions.zwrite_file = ZipWrite;
    m_functions.ztell64_file = ZipTell;
    m_functions.zseek64_file = ZipSeek;
    m_functions.zclose_file = ZipClose;
    m_functions.zerror_file = ZipError;
    m_functions.opaque = m_stream.get();
}

ZipFileArchive::~ZipFileArchive()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipFileArchive::OpenZip()
{
    if (!m_stream || m_zip)
        return false;
    m_zip = unzOpen2_64("__notused__", &m_functions);
    return m_zip != nullptr;
}

std::u16string ZipFileArchive::ZipErrorText(int code)
{
    const char16_t* text = u"Unknown error";
    switch (code)
    {
    case UNZ_OK:
        text = u"No error";
        break;
    case UNZ_ERRNO:
        text = u"Errno";
        break;
    case UNZ_END_OF_LIST_OF_FILE:
        text = u"End of list";
        break;
    case UNZ_PARAMERROR:
        text = u"Param error";
        break;
    case UNZ_BADZIPFILE:
        text = u"Bad zip file";
        break;
    case UNZ_INTERNALERROR:
        text = u"Internal error";
        break;
    case UNZ_CRCERROR:
        text = u"Crc error";
        break;
    default:
        break;
    }
    return LogRecord().AppendWide(text).AppendWide(u":").AppendInt(code).Text();
}

bool ZipFileArchive::DecodeName(std::string_view raw, std::u16string& out)
{
    bool ok = false;
    out = Utf8ToWideString(raw, &ok);
    if (ok)
        return true;
    return DecodeCp866(raw, out);
}

void ZipFileArchive::build_file_index()
{
    if (!m_zip)
        return;
    unz_global_info64 global{};
    int err = unzGetGlobalInfo64(m_zip, &global);
    if (err != UNZ_OK)
    {
        LogOperation(m_logger.get(), kLogError, "build_file_index", ZipErrorText(err));
        return;
    }
    // The count comes from the file: every central record takes at least 46 bytes of the pack.
    const int64_t packSize = std::max<int64_t>(m_stream->Size(), 0);
    m_entries.reserve(static_cast<size_t>(std::min<uint64_t>(global.number_entry, packSize / 46 + 1)));
    if (unzGoToFirstFile(m_zip) != UNZ_OK)
        return;
    while (IndexCurrent(packSize) && unzGoToNextFile(m_zip) == UNZ_OK)
    {
    }
}

bool ZipFileArchive::IndexCurrent(int64_t packSize)
{
    unz_file_info64 info{};
    char name[kNameBufferSize];
    int err = unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK)
    {
        LogOperation(m_logger.get(), kLogError, "build_file_index", ZipErrorText(err));
        return false;
    }
    // A longer name would not fit the buffer whole.
    if (info.size_filename >= kNameBufferSize)
    {
        LogRecord message;
        message.AppendWide(u"Entry name of ").AppendInt(static_cast<int64_t>(info.size_filename));
        LogAtSource(m_logger.get(), kLogError, message.AppendWide(u" bytes is too long").Text());
        return true;
    }
    const std::string_view raw(name, info.size_filename);
    std::u16string wide;
    if (raw.find('\0') != std::string_view::npos || !DecodeName(raw, wide))
    {
        LogRecord message;
        message.AppendWide(u"Failed to convert filename '").AppendNarrow(raw).AppendWide(u"' to Path");
        LogAtSource(m_logger.get(), kLogError, message.Text());
        return true;
    }
    // Names that climb out of the pack ("../x") or name nothing normalise to the empty path.
    const Path path(wide);
    if (path.IsEmpty())
    {
        LogAtSource(m_logger.get(), kLogError, Quoted(u"Refused entry name '", wide, u"'"));
        return true;
    }

    Entry e;
    e.modified = e.changed = e.accessed = static_cast<int64_t>(info.dosDate);
    e.method = static_cast<int>(info.compression_method);
    e.compressedSize = info.compressed_size;
    // A folder is a name ending in a separator; an empty file is still a file.
    if (raw.back() == '/' || raw.back() == '\\')
        e.flags = FileStats::kDirectory;
    else
    {
        const bool encrypted = (info.flag & 1) != 0;
        const uint64_t unpacked = info.uncompressed_size;
        const uint64_t packed = info.compressed_size;
        const bool impossible = unpacked > static_cast<uint64_t>(kMaxEntrySize) ||
                                packed > static_cast<uint64_t>(packSize) ||
                                (e.method == kMethodStored && !encrypted && unpacked != packed) ||
                                (e.method == kMethodDeflate && unpacked > packed * kMaxDeflateRatio + 64);
        if (impossible)
        {
            LogAtSource(m_logger.get(), kLogError, Quoted(u"Entry '", path.Text(), u"' declares an impossible size"));
            return true;
        }
        err = unzGetFilePos64(m_zip, &e.position);
        if (err != UNZ_OK)
        {
            LogOperation(m_logger.get(), kLogError, "build_file_index", ZipErrorText(err));
            return false;
        }
        e.size = static_cast<int64_t>(unpacked);
    }
    IndexEntry(path, static_cast<uint32_t>(m_entries.size()));
    m_entries.push_back(e);
    return true;
}

FileStats ZipFileArchive::GetStats(const Path& path)
{
    const uint32_t* index = FindEntry(path);
    if (!index)
        return {};
    const Entry& e = m_entries[*index];
    FileStats s;
    s.size = e.size;
    s.modified = e.modified;
    s.changed = e.changed;
    s.accessed = e.accessed;
    s.flags = e.flags;
    s.valid = true;
    return s;
}

bool ZipFileArchive::ReadEntry(const Entry& entry, std::vector<uint8_t>& out, int& error)
{
    const size_t size = static_cast<size_t>(entry.size);
    size_t total = 0;
    out.resize(std::min(size, kDirectAllocation));
    for (;;)
    {
        if (total == out.size())
        {
            if (out.size() == size)
                break;
            out.resize(std::min(size, out.size() * 2));
        }
        const size_t want = std::min<size_t>(out.size() - total, INT_MAX);
        int n = unzReadCurrentFile(m_zip, out.data() + total, static_cast<unsigned>(want));
        if (n <= 0)
        {
            error = n < 0 ? n : static_cast<int>(std::min<size_t>(total, INT_MAX));
            break;
        }
        total += static_cast<size_t>(n);
    }
    if (total != size)
    {
        if (error == 0)
            error = static_cast<int>(std::min<size_t>(total, INT_MAX));
        return false;
    }
    return true;
}

bool ZipFileArchive::ReadBzip2Entry(const Entry& entry, std::vector<uint8_t>& out, int& error)
{
    // The compressed bytes, read raw: minizip here cannot unpack bzip2 itself.
    std::vector<uint8_t> packed(static_cast<size_t>(entry.compressedSize));
    size_t got = 0;
    while (got < packed.size())
    {
        const size_t want = std::min<size_t>(packed.size() - got, INT_MAX);
        int n = unzReadCurrentFile(m_zip, packed.data() + got, static_cast<unsigned>(want));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK)
    {
        error = UNZ_INTERNALERROR;
        return false;
    }
    const size_t size = static_cast<size_t>(entry.size);
    out.resize(std::min(size, kDirectAllocation));
    size_t total = 0;
    size_t consumed = 0;
    int rc = BZ_OK;
    while (rc == BZ_OK)
    {
        if (total == out.size())
        {
            if (out.size() == size)
            {
                // Full: the stream must end here, with no byte more than the size claims.
                uint8_t extra = 0;
                bz.next_in = reinterpret_cast<char*>(packed.data() + consumed);
                bz.avail_in = static_cast<unsigned>(std::min<size_t>(got - consumed, UINT_MAX));
                bz.next_out = reinterpret_cast<char*>(&extra);
                bz.avail_out = 1;
                rc = BZ2_bzDecompress(&bz);
                if (rc == BZ_STREAM_END && bz.avail_out == 1)
                    break;
                rc = BZ_DATA_ERROR;
                break;
            }
            out.resize(std::min(size, out.size() * 2));
        }
        bz.next_in = reinterpret_cast<char*>(packed.data() + consumed);
        bz.avail_in = static_cast<unsigned>(std::min<size_t>(got - consumed, UINT_MAX));
        bz.next_out = reinterpret_cast<char*>(out.data() + total);
        bz.avail_out = static_cast<unsigned>(std::min<size_t>(out.size() - total, UINT_MAX));
        const unsigned inBefore = bz.avail_in;
        const unsigned outBefore = bz.avail_out;
        rc = BZ2_bzDecompress(&bz);
        consumed += inBefore - bz.avail_in;
        total += outBefore - bz.avail_out;
        if (rc == BZ_OK && inBefore == bz.avail_in && outBefore == bz.avail_out)
            rc = BZ_UNEXPECTED_EOF; // no progress: the data ended early
    }
    BZ2_bzDecompressEnd(&bz);
    if (rc != BZ_STREAM_END || total != size)
    {
        error = rc == BZ_STREAM_END ? static_cast<int>(std::min<size_t>(total, INT_MAX)) : UNZ_BADZIPFILE;
        return false;
    }
    return true;
}

std::shared_ptr<IStream> ZipFileArchive::Open(const Path& path, int mode)
{
    if (mode != kStreamRead || !m_zip)
        return nullptr;
    const uint32_t* index = FindEntry(path);
    if (!index)
        return nullptr;
    const Entry& entry = m_entries[*index];
    if (entry.flags & FileStats::kDirectory)
    {
        LogOperation(m_logger.get(), kLogWarning, "Open", Quoted(u"Can't extract folder '", path.Text(), u"'"));
        return nullptr;
    }
    auto fail = [&](int code) -> std::shared_ptr<IStream> {
        LogOperation(m_logger.get(), kLogError, "Open", ZipErrorText(code) + Quoted(u"for '", path.Text(), u"'"));
        return nullptr;
    };
    int err = unzGoToFilePos64(m_zip, &entry.position);
    if (err != UNZ_OK)
        return fail(err);
    const char* password = m_password.empty() ? nullptr : m_password.c_str();
    const bool bzip2 = entry.method == kMethodBzip2;
    if (bzip2)
        err = unzOpenCurrentFile3(m_zip, nullptr, nullptr, 1, password);
    else
        err = password ? unzOpenCurrentFilePassword(m_zip, password) : unzOpenCurrentFile(m_zip);
    if (err != UNZ_OK)
        return fail(err);
    std::vector<uint8_t> bytes;
    int readError = 0;
    bool ok = bzip2 ? ReadBzip2Entry(entry, bytes, readError) : ReadEntry(entry, bytes, readError);
    // Closing checks the CRC of a fully read stored or deflated entry: damaged data is refused
    // rather than handed out.
    const int closed = unzCloseCurrentFile(m_zip);
    if (ok && closed == UNZ_CRCERROR)
    {
        ok = false;
        readError = closed;
    }
    if (!ok)
        return fail(readError);
    return std::make_shared<FixedMemoryStream>(std::make_shared<VectorData>(std::move(bytes)));
}
} // namespace Tarnex
