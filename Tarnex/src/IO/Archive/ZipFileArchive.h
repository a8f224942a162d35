// A zip pack: entries indexed by path, each opened by decompressing it whole into memory.
#pragma once

#include "Tarnex/src/IO/Archive/FileArchive.h"
#include "Tarnex/src/Log/ILogger.h"

#include <minizip/unzip.h>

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

    ZipFileArchive(std::shared_ptr<IStream> stream, std::shared_ptr<ILogger> logger, std::string password);
    ~ZipFileArchive() override;
    ZipFileArchive(const ZipFileArchive&) = delete;
    ZipFileArchive& operator=(const ZipFileArchive&) = delete;

    // Opens the zip's central directory; false (without a log line) when it is not a zip.
    bool OpenZip();
    // Indexes the entries of an opened zip.
    void BuildIndex() { build_file_index(); }

    FileStats GetStats(const Path& path) override;
    std::shared_ptr<IStream> Open(const Path& path, int mode) override;

    // "Bad zip file:-103" and the like.
    static std::u16string ZipErrorText(int code);
    // A name as stored: UTF-8 when it is valid UTF-8, otherwise the DOS Cyrillic code page.
    // False when neither decodes it.
    static bool DecodeName(std::string_view raw, std::u16string& out);

protected:
    void build_file_index() override;

private:
    struct Entry
    {
        unz64_file_pos position{};
        int64_t size = 0;
        int64_t modified = 0;
        int64_t changed = 0;
        int64_t accessed = 0;
        uint8_t flags = 0;
        int method = 0;
        uint64_t compressedSize = 0;
    };

    // Indexes the entry minizip is on; false when the walk must stop.
    bool IndexCurrent(int64_t packSize);
    bool ReadEntry(const Entry& entry, std::vector<uint8_t>& out, int& error);
    bool ReadBzip2Entry(const Entry& entry, std::vector<uint8_t>& out, int& error);

    std::shared_ptr<IStream> m_stream;
    zlib_filefunc64_def m_functions{};
    unzFile m_zip = nullptr;
    std::shared_ptr<ILogger> m_logger;
    std::string m_password;
    std::vector<Entry> m_entries;
};
} // namespace Tarnex
