// A 7z pack: entries indexed by path at mount, each opened by decoding it whole into memory.
// The archive is read with libarchive through the pack's engine stream.
#pragma once

#include "Tarnex/src/IO/Archive/FileArchive.h"
#include "Tarnex/src/IO/Archive/SzHeaderReader.h"
#include "Tarnex/src/Log/ILogger.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct archive;

namespace Tarnex
{
class SzFileArchive : public FileArchive
{
public:
    // Result codes of 7z reading, written in log lines as "text:code".
    enum Result : int
    {
        kOk = 0,
        kDataError = 1,
        kMemoryError = 2,
        kCrcError = 3,
        kUnsupported = 4,
        kParamError = 5,
        kInputEof = 6,
        kOutputEof = 7,
        kReadError = 8,
        kWriteError = 9,
        kProgressError = 10,
        kFailed = 11,
        kThreadError = 12,
        kArchiveError = 16,
        kNoArchive = 17,
    };
    // Names of this many UTF-16 units or more (terminator included) are not indexed.
    static constexpr size_t kNameLimit = 1024;
    // Decoded entries kept for later opens, so that reading the files of one solid block in any
    // order decodes the block once.
    static constexpr size_t kCacheBudget = 64u << 20;

    SzFileArchive(std::shared_ptr<IStream> stream, std::shared_ptr<ILogger> logger);
    ~SzFileArchive() override;
    SzFileArchive(const SzFileArchive&) = delete;
    SzFileArchive& operator=(const SzFileArchive&) = delete;

    // Reads the archive's table of entries; kNoArchive when the stream is not a 7z archive.
    int OpenArchive();
    // Why OpenArchive refused the pack before the archive library saw it (empty otherwise).
    const std::u16string& Refusal() const { return m_refusal; }
    void BuildIndex() { build_file_index(); }

    FileStats GetStats(const Path& path) override;
    std::shared_ptr<IStream> Open(const Path& path, int mode) override;

    // "Data error:1" and the like.
    static std::u16string ResultText(int code);
    // How often decoding had to start again from the first entry.
    uint32_t RestartCount() const { return m_restarts; }
    // How many entries had their data decoded so far (entries on the way included).
    uint32_t DecodedCount() const { return m_decoded; }
    // True when the table told which block each entry's data lives in.
    bool LayoutKnown() const { return m_layout.known; }

protected:
    void build_file_index() override;

private:
    struct Entry
    {
        std::u16string name;
        int64_t size = 0;
        int64_t modified = 0;
        bool directory = false;
        bool skipped = false; // name too long: not indexed
    };

    // (Re)starts a sequential reader at the first entry.
    int StartReader();
    void StopReader();
    int ClassifyError(struct archive* a) const;
    // Decodes entry `index` into out, walking the reader forward (restarting it when needed).
    int Extract(uint32_t index, std::vector<uint8_t>& out);
    // Whether the reader can walk from its place to entry `index` without decoding data that
    // a fresh start would not decode.
    bool CanWalkTo(uint32_t index) const;
    int32_t FolderOf(uint32_t index) const { return m_layout.known ? m_layout.entryFolder[index] : -2; }
    // " (needs BCJ + LZMA2)" for an entry of a known block; code becomes kUnsupported when the
    // block needs a method or filter the archive library lacks.
    std::u16string NeedsText(uint32_t index, int& code) const;
    int ReadData(int64_t size, std::vector<uint8_t>& out);
    void CacheEntry(uint32_t index, std::vector<uint8_t> bytes);

    static long ReadCallback(struct archive*, void* self, const void** buffer);
    static int64_t SeekCallback(struct archive*, void* self, int64_t offset, int whence);
    static int64_t SkipCallback(struct archive*, void* self, int64_t request);

    std::shared_ptr<IStream> m_stream;
    std::shared_ptr<ILogger> m_logger;
    std::vector<Entry> m_entries;
    SzHeaderReader::Layout m_layout;
    std::u16string m_refusal;
    std::vector<uint8_t> m_readBuffer;
    bool m_readFailed = false;

    struct archive* m_reader = nullptr;
    uint32_t m_nextEntry = 0; // the entry the reader's next header belongs to
    bool m_listing = false;   // no data read since the reader started: skipping entries is free
    std::map<uint32_t, std::vector<uint8_t>> m_cache;
    size_t m_cacheBytes = 0;
    uint32_t m_restarts = 0;
    uint32_t m_decoded = 0;
};
} // namespace Tarnex
