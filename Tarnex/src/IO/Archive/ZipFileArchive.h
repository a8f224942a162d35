// A zip pack: entries indexed by path, each opened by decompressing it whole into memory.
#pragma once

#include "Tarnex/src/IO/Archive/BufferedStreamWindow.h"
#include "Tarnex/src/IO/Archive/FileArchive.h"
#include "Tarnex/src/Log/ILogger.h"

#include <zip.h>

#include <memory>
#include <string>
#include <vector>

namespace Tarnex
{
class ZipFileArchive : public FileArchive
{
public:
    // Deflate cannot expand data by more than about 1032 to 1.
    static constexpr uint64_t kMaxDeflateRatio = 1032;
    // Names longer than the name buffer are refused.
    static constexpr size_t kNameBufferSize = 1024;

    // Zip error codes of the log lines ("Bad zip file:-103"); the library's own errors are
    // mapped onto them.
    enum ErrorCode : int
    {
        kNoError = 0,
        kErrno = -1,
        kEndOfList = -100,
        kParamError = -102,
        kBadZipFile = -103,
        kInternalError = -104,
        kCrcError = -105,
    };

    ZipFileArchive(std::shared_ptr<IStream> stream, std::shared_ptr<ILogger> logger, std::string password);
    ~ZipFileArchive() override;
    ZipFileArchive(const ZipFileArchive&) = delete;
    ZipFileArchive& operator=(const ZipFileArchive&) = delete;

    // Opens the zip's central directory; false when it cannot. A stream that is no zip at all
    // (another loader may take it) is refused without a log line; a damaged zip logs why.
    bool OpenZip();
    // Indexes the entries of an opened zip.
    void BuildIndex() { build_file_index(); }
    // How many files (not folders) of the pack can be read.
    size_t ReadableFiles() const { return m_readableFiles; }

    FileStats GetStats(const Path& path) override;
    std::shared_ptr<IStream> Open(const Path& path, int mode) override;

    // "Bad zip file:-103" and the like.
    static std::u16string ZipErrorText(int code);
    // The log code of one of the library's errors.
    static int ErrorCodeOf(int libraryError);
    // A name as stored: UTF-8 when it is valid UTF-8, otherwise the DOS Cyrillic code page.
    // False when neither decodes it.
    static bool DecodeName(std::string_view raw, std::u16string& out);
    // "LZMA", "AES-256" ...: what a compression or encryption method number stands for.
    static std::u16string MethodName(int method);
    static std::u16string EncryptionName(int method);

protected:
    void build_file_index() override;

    // The error line of a zip that the library refused to open, with its reason; nothing for data
    // that does not even begin like a zip.
    void LogOpenRefusal(int libraryError);

private:
    struct Entry
    {
        zip_uint64_t index = 0; // the library's entry number; unused for folders
        int64_t size = 0;
        int64_t modified = 0;
        int64_t changed = 0;
        int64_t accessed = 0;
        uint8_t flags = 0;
        bool crcPlaceholder = false; // an AES entry whose stored CRC is a zero placeholder
    };

    // Opens the zip over the window as it stands; the library's error code.
    int OpenFromWindow();
    // The bytes before a zip whose end record counts its directory's offset from the zip's own
    // start rather than the file's (a self-extractor stub added without adjusting them); 0 when
    // the offsets agree or there is no end record.
    uint64_t UncountedStubLength();
    // Indexes one entry of the central directory; false when the walk must stop.
    bool IndexZipEntry(zip_uint64_t index, int64_t packSize);
    // Why an entry cannot be read (an empty text when it can): unsupported methods, a missing
    // or wrong password.
    std::u16string CheckReadable(zip_uint64_t index, const zip_stat_t& st, int& code);
    // The check value in an encrypted entry's header lets one wrong password in 256 through
    // (one in 65536 for AES): the smallest encrypted entry is read whole once to confirm it.
    void ConfirmPassword(zip_uint64_t count);
    zip_file_t* OpenEntry(zip_uint64_t index);
    bool ReadEntry(zip_file_t* file, size_t size, bool crcPlaceholder, std::vector<uint8_t>& out, int& error);
    static bool HasCrcPlaceholder(const zip_stat_t& st);
    void RefuseEntry(const Path& path, int code, std::u16string_view why);

    static zip_int64_t SourceCallback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);

    std::shared_ptr<IStream> m_stream;
    // Everything the library reads goes through here.
    BufferedStreamWindow m_window;
    zip_error_t m_sourceError{};
    zip_t* m_zip = nullptr;
    std::shared_ptr<ILogger> m_logger;
    std::string m_password;
    std::vector<Entry> m_entries;
    size_t m_readableFiles = 0;
    bool m_passwordRefused = false;
};
} // namespace Tarnex
