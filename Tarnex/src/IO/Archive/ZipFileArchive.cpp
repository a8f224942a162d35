// Zip packs through libzip over an engine stream: Zip64, stored, deflate and bzip2 entries, and
// entries encrypted with the traditional PKWARE scheme or AES when the pack has a password.
#include "Tarnex/src/IO/Archive/ZipFileArchive.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Tarnex
{
namespace
{
constexpr int kMethodStored = 0;
constexpr int kMethodDeflate = 8;
// Buffers of entries above this size grow as their data arrives, so that a size claimed by a
// damaged header costs no more memory than the data really holds.
constexpr size_t kDirectAllocation = 64u << 20;
// Every central directory record takes at least this many bytes of the pack.
constexpr int64_t kCentralRecordSize = 46;
// Length of the end record without its comment. It serves both as the smallest size of a zip and
// as the distance from the end where the search for that record starts.
constexpr int64_t kEndRecordSize = 22;

// CP866 keeps its Cyrillic letters in two runs: 0x80 to 0xAF become U+0410 to U+043F, and 0xE0 to
// 0xEF become U+0440 to U+044F. Other high bytes, apart from the two for the letter yo, make the
// name fail, and `out` then holds only the characters before them.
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

// The library hands out the entry's DOS time as a calendar time (through the local time zone);
// the pack's stats carry the DOS date-and-time word itself, so it is packed back.
int64_t DosTimeOf(time_t t)
{
    struct tm local = {};
    // tm_year counts from 1900 and DOS dates from 1980, so 80 is the first year that can be
    // packed; earlier or unconvertible times give 0.
    if (!localtime_r(&t, &local) || local.tm_year < 80)
        return 0;
    const uint32_t date =
        static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // The date goes in the upper half and the time in the lower, with seconds halved. 2024-03-15
    // 10:30:20 gives 0x586F and 0x53CA, so 0x586F53CA; an odd second is lost.
    return static_cast<int64_t>((date << 16) | time);
}

// Gives text such as "compression method 8 (Deflate)"; a null name leaves out the brackets, so an
// unknown number is still reported.
std::u16string Numbered(const char16_t* what, int number, const char16_t* name)
{
    LogRecord text;
    text.AppendWide(what).AppendInt(number);
    if (name)
        text.AppendWide(u" (").AppendWide(name).AppendWide(u")");
    return text.Text();
}
} // namespace

// Only stores its arguments and prepares the error record. The pack is first read by OpenZip, and
// build_file_index does nothing until that has succeeded.
ZipFileArchive::ZipFileArchive(std::shared_ptr<IStream> stream, std::shared_ptr<ILogger> logger, std::string password)
    : m_stream(std::move(stream)), m_logger(std::move(logger)), m_password(std::move(password))
{
    zip_error_init(&m_sourceError);
}

ZipFileArchive::~ZipFileArchive()
{
    // Discarding the archive closes its source, which calls back into this object and may use
    // m_sourceError, so the error record is released last.
    if (m_zip)
        zip_discard(m_zip);
    zip_error_fini(&m_sourceError);
}

// The source through which libzip reads the pack. `self` is the archive object, and all positions
// are those of m_window, so a window opened past a stub makes the zip appear to start at 0.
// Failures are kept in m_sourceError, which the library collects with ZIP_SOURCE_ERROR.
zip_int64_t ZipFileArchive::SourceCallback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* me = static_cast<ZipFileArchive*>(self);
    BufferedStreamWindow& stream = me->m_window;
    switch (command)
    {
    case ZIP_SOURCE_OPEN: stream.SetPosition(0); return 0;
    case ZIP_SOURCE_READ:
    {
        StreamResult r = stream.Read(data, length);
        if (!r.ok)
        {
            zip_error_set(&me->m_sourceError, ZIP_ER_READ, 0);
            return -1;
        }
        // Fewer bytes than asked for is a valid answer, and 0 tells the library that the source
        // has ended.
        return static_cast<zip_int64_t>(r.value);
    }
    // The window and the error record belong to the archive object and outlast the source, so
    // there is nothing to release.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_STAT:
    {
        auto* st = static_cast<zip_stat_t*>(data);
        if (length < sizeof(zip_stat_t))
        {
            zip_error_set(&me->m_sourceError, ZIP_ER_INVAL, 0);
            return -1;
        }
        zip_stat_init(st);
        st->size = stream.Size();
        // Only the size is marked valid; the library ignores the fields whose bits are not set.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&me->m_sourceError, data, length);
    case ZIP_SOURCE_SEEK:
    {
        // libzip works out the absolute target from the start, the current position or the end,
        // whichever the request names. It records its own error for a bad request, so only the
        // move itself needs one here.
        zip_int64_t target =
            zip_source_seek_compute_offset(stream.Position(), stream.Size(), data, length, &me->m_sourceError);
        if (target < 0)
            return -1;
        if (!stream.SetPosition(static_cast<uint64_t>(target)))
        {
            zip_error_set(&me->m_sourceError, ZIP_ER_SEEK, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(stream.Position());
    case ZIP_SOURCE_SUPPORTS:
        // The list ends at -1. No write commands are in it, so the library treats the source as
        // read-only.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&me->m_sourceError, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// Tries the zip from the start of the pack, then once more from behind a leading program. It
// returns false when an archive is already open, before touching the window that archive reads
// through.
bool ZipFileArchive::OpenZip()
{
    // Shorter than an end-of-directory record: not a zip (the library would take an empty
    // stream for a new, empty archive).
    if (!m_stream || m_zip || !m_window.Open(m_stream, 0) || m_window.Size() < kEndRecordSize)
        return false;
    int libraryError = OpenFromWindow();
    if (!m_zip)
    {
        // A self-extracting program put in front of a zip whose offsets still count from the
        // zip's own start (as unzip does, the zip is read from where its directory says it begins).
        const uint64_t stub = UncountedStubLength();
        if (stub > 0 && m_window.Open(m_stream, stub) && OpenFromWindow() == ZIP_ER_OK)
            libraryError = ZIP_ER_OK;
        else
            m_window.Open(m_stream, 0);
    }
    if (!m_zip)
        LogOpenRefusal(libraryError);
    return m_zip != nullptr;
}

// Opens whatever m_window shows at the moment and returns a libzip code, leaving m_zip null on
// failure. After a successful open the source belongs to the archive and goes with it when
// zip_discard runs.
int ZipFileArchive::OpenFromWindow()
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&ZipFileArchive::SourceCallback, this, &error);
    if (source)
    {
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!m_zip)
            zip_source_free(source); // still ours when the open failed
    }
    // The code has to be taken before the error record is finished on the next line.
    const int code = m_zip ? ZIP_ER_OK : zip_error_code_zip(&error);
    zip_error_fini(&error);
    return code;
}

// Returns how many bytes lie in front of a zip whose offsets ignore them, or 0. Needs a window of
// at least kEndRecordSize bytes, which OpenZip has checked; with less, the start of the search
// would wrap round.
uint64_t ZipFileArchive::UncountedStubLength()
{
    // The end record lies in the last 64 KiB and 22 bytes (its comment is at most 65535 bytes).
    const uint64_t size = m_window.Size();
    const uint64_t tail = std::min<uint64_t>(size, kEndRecordSize + 0xFFFF);
    std::vector<uint8_t> bytes(static_cast<size_t>(tail));
    if (!m_window.SetPosition(size - tail) || m_window.Read(bytes.data(), tail).value != tail)
        return 0;
    const auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Walks backwards from the last place a whole end record fits. The index is unsigned, so it is
    // tested before it is decreased: the loop starts one higher and its last pass has `at` equal
    // to 0.
    for (size_t at = static_cast<size_t>(tail - kEndRecordSize) + 1; at-- > 0;)
    {
        // The four signature bytes alone could also occur inside a comment, so the comment length
        // at offset 20 must also make the record end exactly where the pack does.
        if (bytes[at] != 'P' || bytes[at + 1] != 'K' || bytes[at + 2] != 5 || bytes[at + 3] != 6 ||
            at + kEndRecordSize + u16(at + 20) != tail)
            continue;
        const uint64_t directorySize = u32(at + 12);
        const uint64_t directoryOffset = u32(at + 16);
        const uint64_t endAt = size - tail + at;
        // Zip64 packs keep their offsets in records of their own; none of those is moved.
        if (directoryOffset == 0xFFFFFFFFu || directorySize > endAt)
            return 0;
        // The directory ends where the end record begins. In a pack of 6000 bytes with the end
        // record at 5978, a directory of 178 bytes starts at 5800; if its stored offset is 800,
        // then 5000 bytes were put in front. Equal values mean that the offsets already count from
        // the start of the pack.
        const uint64_t directoryAt = endAt - directorySize;
        return directoryAt > directoryOffset ? directoryAt - directoryOffset : 0;
    }
    return 0;
}

void ZipFileArchive::LogOpenRefusal(int libraryError)
{
    std::u16string reason;
    if (libraryError == ZIP_ER_NOZIP)
    {
        // The library looks for the central directory at the end; a zip cut short has lost it,
        // while its first bytes still are the signature of a zip entry.
        char head[4] = {};
        const StreamResult got = m_window.SetPosition(0) ? m_window.Read(head, sizeof head) : StreamResult{};
        const bool zipStart =
            got.ok && got.value == sizeof head && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
        // A pack that neither opens as a zip nor begins like one is simply another kind of file,
        // so nothing is logged.
        if (!zipStart)
            return;
        reason = u"the zip has no central directory at its end: the file is cut short or damaged";
    }
    else
    {
        zip_error_t error;
        zip_error_init_with_code(&error, libraryError);
        reason = Utf8ToWideString(zip_error_strerror(&error));
        zip_error_fini(&error);
    }
    LogOperation(m_logger.get(), kLogError, "OpenZip", ZipErrorText(ErrorCodeOf(libraryError)) + u" " + reason);
}

std::u16string ZipFileArchive::ZipErrorText(int code)
{
    const char16_t* text = u"Unknown error";
    switch (code)
    {
    case kNoError: text = u"No error"; break;
    case kErrno: text = u"Errno"; break;
    case kEndOfList: text = u"End of list"; break;
    case kParamError: text = u"Param error"; break;
    case kBadZipFile: text = u"Bad zip file"; break;
    case kInternalError: text = u"Internal error"; break;
    case kCrcError: text = u"Crc error"; break;
    default: break;
    }
    return LogRecord().AppendWide(text).AppendWide(u":").AppendInt(code).Text();
}

// Folds the library's codes into the smaller set used in the log. Codes without a case of their
// own count as a bad zip file, so a new libzip code needs no change here.
int ZipFileArchive::ErrorCodeOf(int libraryError)
{
    switch (libraryError)
    {
    case ZIP_ER_OK: return kNoError;
    case ZIP_ER_CRC: return kCrcError;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_OPEN: return kErrno;
    case ZIP_ER_INVAL: return kParamError;
    case ZIP_ER_MEMORY:
    case ZIP_ER_INTERNAL: return kInternalError;
    default: return kBadZipFile; // damaged data, unsupported methods, passwords
    }
}

// UTF-8 has to be tried first, because CP866 accepts many of its sequences: E3 81 82, one Japanese
// character, would come out as three Cyrillic letters.
bool ZipFileArchive::DecodeName(std::string_view raw, std::u16string& out)
{
    bool ok = false;
    out = Utf8ToWideString(raw, &ok);
    if (ok)
        return true;
    return DecodeCp866(raw, out);
}

std::u16string ZipFileArchive::MethodName(int method)
{
    const char16_t* name = nullptr;
    switch (method)
    {
    case 0: name = u"stored"; break;
    case 1: name = u"Shrink"; break;
    case 2:
    case 3:
    case 4:
    case 5: name = u"Reduce"; break;
    case 6: name = u"Implode"; break;
    case 8: name = u"Deflate"; break;
    case 9: name = u"Deflate64"; break;
    case 10: name = u"PKWARE DCL Implode"; break;
    case 12: name = u"BZip2"; break;
    case 14: name = u"LZMA"; break;
    case 18: name = u"IBM TERSE"; break;
    case 19: name = u"IBM LZ77"; break;
    case 93: name = u"Zstandard"; break;
    case 94: name = u"MP3"; break;
    case 95: name = u"XZ"; break;
    case 96: name = u"JPEG"; break;
    case 97: name = u"WavPack"; break;
    case 98: name = u"PPMd"; break;
    case 99: name = u"AES"; break;
    default: break;
    }
    return Numbered(u"compression method ", method, name);
}

std::u16string ZipFileArchive::EncryptionName(int method)
{
    const char16_t* name = nullptr;
    switch (method)
    {
    case ZIP_EM_TRAD_PKWARE: name = u"traditional PKWARE"; break;
    case ZIP_EM_AES_128: name = u"AES-128"; break;
    case ZIP_EM_AES_192: name = u"AES-192"; break;
    case ZIP_EM_AES_256: name = u"AES-256"; break;
    case ZIP_EM_UNKNOWN: name = u"strong encryption"; break;
    default: break;
    }
    return Numbered(u"encryption method ", method, name);
}

// Only logs. The caller leaves the entry out of the index, so the file is then not found under its
// path.
void ZipFileArchive::RefuseEntry(const Path& path, int code, std::u16string_view why)
{
    LogOperation(m_logger.get(), kLogError, "build_file_index",
                 ZipErrorText(code) + Quoted(u" for '", path.Text(), u"': ") + std::u16string(why));
}

void ZipFileArchive::build_file_index()
{
    if (!m_zip)
        return;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0)
    {
        LogOperation(m_logger.get(), kLogError, "build_file_index", ZipErrorText(kBadZipFile));
        return;
    }
    // The count comes from the file: every central record takes some bytes of the pack.
    const int64_t packSize = static_cast<int64_t>(m_window.Size());
    // The reservation is held to what the pack could contain: a pack of 4600 bytes reserves at
    // most 101 entries, whatever count it claims.
    m_entries.reserve(static_cast<size_t>(std::min<int64_t>(count, packSize / kCentralRecordSize + 1)));
    // Must run before the loop, as CheckReadable relies on m_passwordRefused being settled.
    ConfirmPassword(static_cast<zip_uint64_t>(count));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i)
        if (!IndexZipEntry(i, packSize))
            break;
    // Folders named only by the paths of their files exist like stored folders.
    for (const Path& folder : MissingFolders())
    {
        Entry e;
        e.flags = FileStats::kDirectory;
        IndexEntry(folder, static_cast<uint32_t>(m_entries.size()));
        m_entries.push_back(e);
    }
}

bool ZipFileArchive::IndexZipEntry(zip_uint64_t index, int64_t packSize)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // Asks for the name bytes as stored, without the library's own conversion, so that DecodeName
    // can choose the encoding.
    if (zip_stat_index(m_zip, index, ZIP_FL_ENC_RAW, &st) != 0 || !st.name)
    {
        LogOperation(m_logger.get(), kLogError, "build_file_index",
                     ZipErrorText(ErrorCodeOf(zip_error_code_zip(zip_get_error(m_zip)))));
        return false;
    }
    const std::string_view raw(st.name);
    // A longer name would not fit the name buffer whole.
    if (raw.size() >= kNameBufferSize)
    {
        LogRecord message;
        message.AppendWide(u"Entry name of ").AppendInt(static_cast<int64_t>(raw.size()));
        LogAtSource(m_logger.get(), kLogError, message.AppendWide(u" bytes is too long").Text());
        return true;
    }
    std::u16string wide;
    if (raw.empty() || !DecodeName(raw, wide))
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
    e.index = index;
    // The zip gives one time, used for all three fields; without a valid one they are 0.
    e.modified = e.changed = e.accessed = (st.valid & ZIP_STAT_MTIME) ? DosTimeOf(st.mtime) : 0;
    // A folder is a name ending in a separator; an empty file is still a file.
    if (raw.back() == '/' || raw.back() == '\\')
        e.flags = FileStats::kDirectory;
    else
    {
        const int method = static_cast<int>(st.comp_method);
        const bool encrypted = st.encryption_method != ZIP_EM_NONE;
        const uint64_t unpacked = st.size;
        const uint64_t packed = st.comp_size;
        // Sizes are tested before anything is opened or allocated. Encrypted stored entries are
        // exempt from the equality test because encryption adds bytes of its own. The packed size
        // is held to the pack before it is multiplied, and the extra 64 leaves room for very small
        // entries.
        const bool impossible = unpacked > static_cast<uint64_t>(kMaxEntrySize) ||
                                packed > static_cast<uint64_t>(packSize) ||
                                (method == kMethodStored && !encrypted && unpacked != packed) ||
                                (method == kMethodDeflate && unpacked > packed * kMaxDeflateRatio + 64);
        if (impossible)
        {
            LogAtSource(m_logger.get(), kLogError, Quoted(u"Entry '", path.Text(), u"' declares an impossible size"));
            return true;
        }
        int code = kNoError;
        std::u16string why = CheckReadable(index, st, code);
        if (!why.empty())
        {
            RefuseEntry(path, code, why);
            return true;
        }
        e.size = static_cast<int64_t>(unpacked);
        e.crcPlaceholder = HasCrcPlaceholder(st);
        ++m_readableFiles;
    }
    // The number stored for the path is the place the entry takes on the next line, so the two
    // calls must stay together and in this order.
    IndexEntry(path, static_cast<uint32_t>(m_entries.size()));
    m_entries.push_back(e);
    return true;
}

// An empty result means the entry can be read; otherwise the text is the reason and `code` the
// error to log with it. The code starts as kBadZipFile for refusals decided here without asking
// the library to open anything.
std::u16string ZipFileArchive::CheckReadable(zip_uint64_t index, const zip_stat_t& st, int& code)
{
    code = kBadZipFile;
    if (!zip_compression_method_supported(static_cast<zip_int32_t>(st.comp_method), 0))
        return MethodName(st.comp_method) + u" is not supported";
    if (st.encryption_method == ZIP_EM_NONE)
        return {};
    if (!zip_encryption_method_supported(st.encryption_method, 0))
        return EncryptionName(st.encryption_method) + u" is not supported";
    if (m_password.empty())
        return u"encrypted, and the pack was mounted without a password";
    // Set by ConfirmPassword after a full read. It spares opening each encrypted entry and also
    // catches a wrong password that the short header check would let through.
    if (m_passwordRefused)
        return u"the password does not open it";
    // Opening checks the password against the entry's encryption header.
    zip_file_t* file = zip_fopen_index_encrypted(m_zip, index, 0, m_password.c_str());
    if (file)
    {
        zip_fclose(file);
        return {};
    }
    const int error = zip_error_code_zip(zip_get_error(m_zip));
    code = ErrorCodeOf(error);
    if (error == ZIP_ER_WRONGPASSWD)
        return u"the password does not open it";
    return u"cannot be opened";
}

// Tests the password on real data once for the whole pack. The check in an encryption header
// compares so few bits that some wrong passwords pass it, while reading an entry to its end also
// checks its contents. The smallest suitable entry is taken to keep that cheap.
void ZipFileArchive::ConfirmPassword(zip_uint64_t count)
{
    if (m_password.empty())
        return;
    // `count` is no valid index, so it stands for "none found" until an entry qualifies.
    zip_uint64_t smallest = count;
    zip_uint64_t smallestSize = 0;
    for (zip_uint64_t i = 0; i < count; ++i)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, i, ZIP_FL_ENC_RAW, &st) != 0 || st.encryption_method == ZIP_EM_NONE ||
            !zip_encryption_method_supported(st.encryption_method, 0) ||
            !zip_compression_method_supported(static_cast<zip_int32_t>(st.comp_method), 0) ||
            st.size > static_cast<uint64_t>(kMaxEntrySize) || st.comp_size > m_window.Size())
            continue;
        if (smallest == count || st.size < smallestSize)
        {
            smallest = i;
            smallestSize = st.size;
        }
    }
    if (smallest == count)
        return;
    zip_file_t* file = zip_fopen_index_encrypted(m_zip, smallest, 0, m_password.c_str());
    if (!file)
    {
        // Only a definite wrong-password answer condemns the password. After any other failure the
        // flag stays as it was, and CheckReadable tries each entry by itself.
        m_passwordRefused = zip_error_code_zip(zip_get_error(m_zip)) == ZIP_ER_WRONGPASSWD;
        return;
    }
    std::vector<uint8_t> bytes;
    int error = 0;
    zip_stat_t st;
    zip_stat_init(&st);
    // Fetched again because the search kept only the index and the size, and HasCrcPlaceholder
    // needs the encryption method and the CRC.
    zip_stat_index(m_zip, smallest, ZIP_FL_ENC_RAW, &st);
    m_passwordRefused = !ReadEntry(file, static_cast<size_t>(smallestSize), HasCrcPlaceholder(st), bytes, error);
    zip_fclose(file);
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

zip_file_t* ZipFileArchive::OpenEntry(zip_uint64_t index)
{
    if (m_password.empty())
        return zip_fopen_index(m_zip, index, 0);
    // The password is offered for every entry; libzip uses it only where the entry is encrypted,
    // so packs that mix both kinds open through the same call.
    return zip_fopen_index_encrypted(m_zip, index, 0, m_password.c_str());
}

bool ZipFileArchive::HasCrcPlaceholder(const zip_stat_t& st)
{
    // AES entries of the second kind (as 7-Zip writes them) store 0 for the CRC and rely on their
    // authentication code; this library version checks that placeholder for entries of 20 bytes
    // or more, so its CRC complaint at the end of such an entry is not a fault of the data.
    const bool aes = st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
                     st.encryption_method == ZIP_EM_AES_256;
    return aes && (st.valid & ZIP_STAT_CRC) && st.crc == 0 && st.size > 0;
}

bool ZipFileArchive::ReadEntry(zip_file_t* file, size_t size, bool crcPlaceholder, std::vector<uint8_t>& out,
                               int& error)
{
    size_t total = 0;
    // An entry of 200 MiB starts with 64 MiB, then grows to 128 and finally to 200, each step only
    // after the buffer before it has been filled with real data.
    out.resize(std::min(size, kDirectAllocation));
    for (;;)
    {
        // A full buffer either is the whole entry or has to grow. Testing this before the read
        // also keeps an empty entry from asking for 0 bytes and ends its loop at once.
        if (total == out.size())
        {
            if (out.size() == size)
                break;
            out.resize(std::min(size, out.size() * 2));
        }
        zip_int64_t n = zip_fread(file, out.data() + total, out.size() - total);
        if (n <= 0)
        {
            error = n < 0 ? ErrorCodeOf(zip_error_code_zip(zip_file_get_error(file))) : 0;
            break;
        }
        total += static_cast<size_t>(n);
    }
    if (total != size)
    {
        // The data ended early without an error from the library. The code then carries the number
        // of bytes that did arrive, capped so that it fits an int.
        if (error == 0)
            error = static_cast<int>(std::min<size_t>(total, INT32_MAX));
        return false;
    }
    // The data must end here: this last read also has the library check the CRC.
    uint8_t extra = 0;
    zip_int64_t n = zip_fread(file, &extra, 1);
    // Only the CRC complaint is excused, and only for entries marked by HasCrcPlaceholder; any
    // other error at the end still fails below.
    if (n < 0 && crcPlaceholder && zip_error_code_zip(zip_file_get_error(file)) == ZIP_ER_CRC)
        return true;
    if (n != 0)
    {
        // A byte read here means the entry holds more than its declared size, which counts as a
        // bad zip file although the library reported nothing.
        error = n < 0 ? ErrorCodeOf(zip_error_code_zip(zip_file_get_error(file))) : kBadZipFile;
        return false;
    }
    return true;
}

// Unpacks the whole entry into memory and returns a stream over that copy, so the stream needs
// neither the zip handle nor the pack afterwards. Any mode but kStreamRead gives null without a
// log line, as does an unknown path.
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
    zip_file_t* file = OpenEntry(entry.index);
    if (!file)
        return fail(ErrorCodeOf(zip_error_code_zip(zip_get_error(m_zip))));
    std::vector<uint8_t> bytes;
    int readError = 0;
    const bool ok = ReadEntry(file, static_cast<size_t>(entry.size), entry.crcPlaceholder, bytes, readError);
    // Closed before the result is looked at, so both outcomes release the handle. The library's
    // error has already been turned into readError by then.
    zip_fclose(file);
    if (!ok)
        return fail(readError);
    return std::make_shared<FixedMemoryStream>(std::make_shared<VectorData>(std::move(bytes)));
}
} // namespace Tarnex
