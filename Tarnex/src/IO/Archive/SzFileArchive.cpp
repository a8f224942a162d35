// 7z packs read with libarchive through the pack's engine stream.
#include "Tarnex/src/IO/Archive/SzFileArchive.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace Tarnex
{
namespace
{
constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Used twice: as the size of the member buffer lent to libarchive for packed input and of the
// stack chunk that takes decoded output in ReadData.
constexpr size_t kReadChunk = 16384;

bool Contains(const char* text, const char* word) { return text && std::strstr(text, word) != nullptr; }

// libarchive converts the archive's UTF-16 names through the thread's character set; the
// program runs in the "C" locale, so its calls run under a UTF-8 character set for this thread only.
class ScopedUtf8Names
{
public:
    ScopedUtf8Names()
    {
        // Created on the first use and kept for the rest of the program, so every later scope
        // shares one locale object. When the system has no such locale the result is null, and
        // names are then converted under whatever locale the thread already has.
        static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (utf8)
            m_previous = uselocale(utf8);
    }
    ~ScopedUtf8Names()
    {
        // Null when the constructor switched nothing, so there is nothing to restore.
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would restore the thread's locale a second time, possibly after another scope had
    // changed it.
    ScopedUtf8Names(const ScopedUtf8Names&) = delete;
    ScopedUtf8Names& operator=(const ScopedUtf8Names&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(0);
};

// Wide names from libarchive's 32-bit form: a lone surrogate makes the name unusable.
std::u16string NameOf(archive_entry* e)
{
    // UTF-8 is tried first and the wide form only when libarchive cannot give it. If neither
    // exists the name comes back empty, and build_file_index leaves such an entry out.
    if (const char* utf8 = archive_entry_pathname_utf8(e))
        return Utf8ToWideString(utf8);
    if (const wchar_t* w = archive_entry_pathname_w(e))
    {
        std::u32string cps;
        for (; *w; ++w)
            cps.push_back(static_cast<char32_t>(*w));
        return U32ToWide(cps);
    }
    return {};
}
} // namespace

// The read buffer gets its full size here and is not resized later: libarchive keeps using the
// pointer ReadCallback hands it until the next read.
SzFileArchive::SzFileArchive(std::shared_ptr<IStream> stream, std::shared_ptr<ILogger> logger)
    : m_stream(std::move(stream)), m_logger(std::move(logger)), m_readBuffer(kReadChunk)
{
}

// The reader holds this object as its callback data, so it is freed before the stream and buffer
// members go.
SzFileArchive::~SzFileArchive() { StopReader(); }

std::u16string SzFileArchive::ResultText(int code)
{
    const char16_t* text;
    switch (code)
    {
    case kOk: text = u"Ok"; break;
    case kDataError: text = u"Data error"; break;
    case kMemoryError: text = u"Memory error"; break;
    case kCrcError: text = u"CRC error"; break;
    case kUnsupported: text = u"Unsupported error"; break;
    case kParamError: text = u"Parameter error"; break;
    case kInputEof: text = u"Input EOF error"; break;
    case kOutputEof: text = u"Output EOF error"; break;
    case kReadError: text = u"Read error"; break;
    case kWriteError: text = u"Write error"; break;
    case kProgressError: text = u"Progress error"; break;
    case kFailed: text = u"Failed"; break;
    case kThreadError: text = u"Thread error"; break;
    case kArchiveError: text = u"Archive error"; break;
    case kNoArchive: text = u"No archive"; break;
    default: text = u"Unknown"; break;
    }
    return LogRecord().AppendWide(text).AppendWide(u":").AppendInt(code).Text();
}

// Zero bytes with an ok result tells libarchive that the input has ended; a negative value tells
// it that reading failed.
long SzFileArchive::ReadCallback(struct archive*, void* self, const void** buffer)
{
    auto* me = static_cast<SzFileArchive*>(self);
    StreamResult r = me->m_stream->Read(me->m_readBuffer.data(), me->m_readBuffer.size());
    if (!r.ok)
    {
        // Remembered because libarchive's own error text would not tell a failing stream from a
        // damaged archive; ClassifyError looks at this flag first.
        me->m_readFailed = true;
        return -1;
    }
    *buffer = me->m_readBuffer.data();
    return static_cast<long>(r.value);
}

int64_t SzFileArchive::SeekCallback(struct archive*, void* self, int64_t offset, int whence)
{
    auto* me = static_cast<SzFileArchive*>(self);
    // Translates to the origins of IStream::Seek: 0 from the start, 1 from the current position, 2
    // from the end.
    int origin = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    StreamResult r = me->m_stream->Seek(origin, offset);
    if (!r.ok)
        return ARCHIVE_FATAL;
    return static_cast<int64_t>(r.value);
}

// Returning 0 is not an error here: libarchive then reads through the bytes it wanted to skip.
int64_t SzFileArchive::SkipCallback(struct archive*, void* self, int64_t request)
{
    auto* me = static_cast<SzFileArchive*>(self);
    StreamResult here = me->m_stream->Tell();
    int64_t size = me->m_stream->Size();
    if (!here.ok || size < 0 || request <= 0)
        return 0;
    // Clamped to the stream's end, and the clamped distance is what gets reported. At position 900
    // of 1000, a request for 300 moves and returns 100.
    int64_t step = std::min<int64_t>(request, size - static_cast<int64_t>(here.value));
    if (step <= 0 || !me->m_stream->Seek(1, step).ok)
        return 0;
    return step;
}

// Turns libarchive's error text into a result code; the first match wins, and an absent or
// unfamiliar text ends as kArchiveError. It must run before StopReader, which frees the reader
// that owns the text.
int SzFileArchive::ClassifyError(struct archive* a) const
{
    if (m_readFailed)
        return kReadError;
    const char* text = a ? archive_error_string(a) : nullptr;
    if (Contains(text, "CRC") || Contains(text, "checksum"))
        return kCrcError;
    // The first letters are left off these words so that both "Truncated" and "truncated" match.
    if (Contains(text, "runcated") || Contains(text, "premature"))
        return kInputEof;
    if (Contains(text, "nsupported") || Contains(text, "ncrypt") || Contains(text, "assphrase"))
        return kUnsupported;
    if (a && archive_errno(a) == ENOMEM)
        return kMemoryError;
    return kArchiveError;
}

// Whatever reader existed is dropped first, so on failure m_reader is null and the next Extract
// starts afresh. The stream is rewound because the header check or an earlier reader may have left
// it anywhere.
int SzFileArchive::StartReader()
{
    StopReader();
    m_readFailed = false;
    if (!m_stream->SetPosition(0))
        return kReadError;
    m_reader = archive_read_new();
    if (!m_reader)
        return kMemoryError;
    archive_read_support_format_7zip(m_reader);
    archive_read_set_read_callback(m_reader, &SzFileArchive::ReadCallback);
    archive_read_set_seek_callback(m_reader, &SzFileArchive::SeekCallback);
    archive_read_set_skip_callback(m_reader, &SzFileArchive::SkipCallback);
    archive_read_set_callback_data(m_reader, this);
    if (archive_read_open1(m_reader) != ARCHIVE_OK)
    {
        int code = ClassifyError(m_reader);
        StopReader();
        return code;
    }
    // Both fields describe the new reader: its next header is entry 0, and no data has been
    // decoded.
    m_nextEntry = 0;
    m_listing = true;
    return kOk;
}

// May be called repeatedly. Clearing the pointer is what makes CanWalkTo demand a restart.
void SzFileArchive::StopReader()
{
    if (m_reader)
        archive_read_free(m_reader);
    m_reader = nullptr;
    m_nextEntry = 0;
}

int SzFileArchive::OpenArchive()
{
    // Recognised by content: anything without the 7z signature is not ours, silently.
    uint8_t head[sizeof kSignature] = {};
    if (!m_stream->SetPosition(0))
        return kReadError;
    StreamResult r = m_stream->Read(head, sizeof head);
    if (!r.ok || r.value != sizeof head || std::memcmp(head, kSignature, sizeof head) != 0)
        return kNoArchive;

    // The table's sizes are checked here first: the archive library would otherwise reserve
    // whatever memory they claim.
    switch (SzHeaderReader().Read(*m_stream, m_layout, m_refusal))
    {
    case SzHeaderReader::Verdict::kAccept: m_refusal.clear(); break;
    case SzHeaderReader::Verdict::kTruncated: return kInputEof;
    case SzHeaderReader::Verdict::kChecksum: return kCrcError;
    case SzHeaderReader::Verdict::kDamaged: return kArchiveError;
    }

    // Has to outlive the loop below, since names are converted when NameOf asks for them.
    ScopedUtf8Names names;
    int code = StartReader();
    if (code != kOk)
        return code;
    // Listing reads only the table of entries; data is skipped without decoding.
    m_entries.clear();
    archive_entry* e = nullptr;
    for (;;)
    {
        int rc = archive_read_next_header(m_reader, &e);
        if (rc == ARCHIVE_EOF)
            break;
        // A warning still comes with a usable header, so only worse results end the listing, and
        // then no partial list is kept.
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
        {
            code = ClassifyError(m_reader);
            StopReader();
            m_entries.clear();
            return code;
        }
        Entry entry;
        entry.directory = archive_entry_filetype(e) == AE_IFDIR;
        entry.size = entry.directory ? 0 : std::max<int64_t>(0, archive_entry_size(e));
        entry.modified = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : 0;
        entry.name = NameOf(e);
        // The added 1 counts the terminator: a name of 1022 units is indexed, one of 1023 is not.
        entry.skipped = entry.name.size() + 1 >= kNameLimit;
        // Skipped entries are stored too. An entry's place in this vector must equal its place in
        // the archive, because Extract counts headers to find it.
        m_entries.push_back(std::move(entry));
    }
    StopReader();
    // The layout only guides where reading starts; it must describe the very entries the
    // library lists, or it is not used.
    bool matches = m_layout.known && m_layout.entryFolder.size() == m_entries.size();
    // An entry with no block must have size 0; otherwise Extract would hand out an empty result
    // for an entry that has data.
    for (size_t i = 0; matches && i < m_entries.size(); ++i)
        matches = m_layout.entryFolder[i] >= 0 || m_entries[i].size == 0;
    if (!matches)
        m_layout = SzHeaderReader::Layout();
    return kOk;
}

void SzFileArchive::build_file_index()
{
    // The index stores the place in m_entries, so left-out entries leave gaps and do not shift the
    // numbers.
    for (uint32_t i = 0; i < m_entries.size(); ++i)
    {
        const Entry& e = m_entries[i];
        if (e.skipped || e.name.empty())
            continue;
        IndexEntry(Path(e.name), i);
    }
}

// Answered from the listing alone, without decoding. A path that is not indexed gets the default
// FileStats.
FileStats SzFileArchive::GetStats(const Path& path)
{
    FileStats stats;
    const uint32_t* index = FindEntry(path);
    if (!index)
        return stats;
    const Entry& e = m_entries[*index];
    stats.valid = true;
    stats.flags = e.directory ? FileStats::kDirectory : 0;
    stats.size = e.directory ? 0 : e.size;
    return stats;
}

// Reads the data of the entry whose header was read last. The size comes from the listing, and the
// decoded length must match it exactly: for 20000 bytes, chunks of 16384 and 3616 and then 0 give
// kOk.
int SzFileArchive::ReadData(int64_t size, std::vector<uint8_t>& out)
{
    out.clear();
    if (size > kMaxEntrySize)
        return kMemoryError;
    // Grow with the data actually decoded, never by the declared size alone.
    uint8_t chunk[kReadChunk];
    for (;;)
    {
        la_ssize_t n = archive_read_data(m_reader, chunk, sizeof chunk);
        if (n < 0)
            return n == ARCHIVE_WARN ? kDataError : ClassifyError(m_reader);
        if (n == 0)
            break;
        // Checked before appending, so out never grows beyond the listed size.
        if (static_cast<int64_t>(out.size()) + n > size)
            return kDataError;
        out.insert(out.end(), chunk, chunk + n);
    }
    return static_cast<int64_t>(out.size()) == size ? kOk : kDataError;
}

void SzFileArchive::CacheEntry(uint32_t index, std::vector<uint8_t> bytes)
{
    if (bytes.size() > kCacheBudget)
        return;
    // Room is made by dropping the whole cache, not single entries: with 40 MiB held, adding 30
    // MiB would pass the 64 MiB budget, so only the new 30 MiB remain.
    if (m_cacheBytes + bytes.size() > kCacheBudget)
    {
        m_cache.clear();
        m_cacheBytes = 0;
    }
    m_cacheBytes += bytes.size();
    m_cache[index] = std::move(bytes);
}

bool SzFileArchive::CanWalkTo(uint32_t index) const
{
    // The reader only moves forward, so an entry it has already passed needs a restart.
    if (!m_reader || index < m_nextEntry)
        return false;
    // With an unknown layout Extract decodes every file on the way, and a restart would only add
    // the earlier ones.
    if (m_listing || !m_layout.known)
        return true;
    // Past the first data read the library decodes whatever it passes: walk only over entries
    // of the wanted block (decoded on the way to it anyway) and entries without data.
    const int32_t folder = FolderOf(index);
    // Say the next entry is 3, entries 3 to 5 lie in block 1 and entry 6 in block 2. Walking on
    // would decode block 1, while a restarted reader passes entries 0 to 5 undecoded.
    for (uint32_t i = m_nextEntry; i < index; ++i)
        if (FolderOf(i) >= 0 && FolderOf(i) != folder)
            return false;
    return true;
}

// With entries 0 and 1 in block 0 and 2 to 4 in block 1, asking a fresh reader for 4 passes 0 and
// 1, decodes and caches 2 and 3, then returns 4. A later request for 3 comes from the cache.
int SzFileArchive::Extract(uint32_t index, std::vector<uint8_t>& out)
{
    if (auto it = m_cache.find(index); it != m_cache.end())
    {
        out = it->second;
        return kOk;
    }
    const int32_t folder = FolderOf(index);
    // Only -1 means no data; -2 means the layout is unknown, and the entry must go through the
    // reader.
    if (folder == -1)
    {
        out.clear(); // an entry without data
        return kOk;
    }
    ScopedUtf8Names names;
    if (!CanWalkTo(index))
    {
        int code = StartReader();
        if (code != kOk)
            return code;
        // The first extraction after mounting counts as well, since OpenArchive stops its listing
        // reader.
        ++m_restarts;
    }
    archive_entry* e = nullptr;
    while (m_nextEntry <= index)
    {
        int rc = archive_read_next_header(m_reader, &e);
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
        {
            // The listing contained this entry, so reaching the end before it means the data no
            // longer agrees with the table.
            int code = rc == ARCHIVE_EOF ? kDataError : ClassifyError(m_reader);
            StopReader();
            return code;
        }
        // Advanced before any continue below, to stay in step with the headers read.
        uint32_t current = m_nextEntry++;
        const Entry& entry = m_entries[current];
        if (entry.directory)
            continue;
        // While nothing is decoded yet, entries of other blocks are passed for free.
        if (current != index && m_listing && m_layout.known && FolderOf(current) != folder)
            continue;
        // Entries of the wanted block are decoded on the way to it: they are kept for later.
        std::vector<uint8_t> bytes;
        // Cleared before decoding begins, because from here on passing over other blocks costs
        // decoding.
        m_listing = false;
        ++m_decoded;
        int code = ReadData(entry.size, bytes);
        if (code != kOk)
        {
            StopReader();
            return code;
        }
        if (current == index)
        {
            // Copied before the bytes are moved into the cache.
            out = bytes;
            CacheEntry(current, std::move(bytes));
            return kOk;
        }
        CacheEntry(current, std::move(bytes));
    }
    out.clear(); // a directory
    return kOk;
}

// Leaves code alone unless a method of the block is unsupported. Without a known block the text is
// empty.
std::u16string SzFileArchive::NeedsText(uint32_t index, int& code) const
{
    const int32_t folder = FolderOf(index);
    if (folder < 0 || static_cast<size_t>(folder) >= m_layout.folders.size())
        return {};
    std::u16string text = u" (needs ";
    // Filters first, as the tools that make 7z archives show them (the table stores them last).
    const auto& methods = m_layout.folders[static_cast<size_t>(folder)].methods;
    // Walked backwards: a stored order of LZMA2, BCJ gives " (needs BCJ + LZMA2)".
    for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    {
        if (it != methods.rbegin())
            text += u" + ";
        text += SzHeaderReader::MethodName(*it);
        if (!SzHeaderReader::LibrarySupports(*it))
            code = kUnsupported;
    }
    return text + u")";
}

std::shared_ptr<IStream> SzFileArchive::Open(const Path& path, int mode)
{
    if (path.IsEmpty() || mode != kStreamRead)
        return nullptr;
    const uint32_t* index = FindEntry(path);
    if (!index)
        return nullptr;
    std::vector<uint8_t> bytes;
    // A directory skips decoding and opens as an empty stream.
    if (!m_entries[*index].directory)
    {
        int code = Extract(*index, bytes);
        if (code != kOk)
        {
            // Name the block's methods and filters: an entry behind one the library lacks
            // fails like damaged data otherwise.
            const std::u16string needs = NeedsText(*index, code);
            // NeedsText runs in its own statement first, as it may change the code that ResultText
            // prints here.
            LogOperation(m_logger.get(), kLogError, "Open", ResultText(code) + u" for '" + path.Text() + u"'" + needs);
            return nullptr;
        }
    }
    // The stream gets its own bytes, so clearing the cache does not affect streams already open.
    return std::make_shared<FixedMemoryStream>(std::make_shared<VectorData>(std::move(bytes)));
}
} // namespace Tarnex
