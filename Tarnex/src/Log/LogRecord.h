// One engine log line under construction: pieces are appended, then the line is emitted to its
// logger at its level.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tarnex
{
struct EngineVersion;

class LogRecord
{
public:
    LogRecord() = default;
    LogRecord(ILogger* logger, int level) { Begin(logger, level); }

    // Starts an empty line for the logger (which may be null) at the level.
    LogRecord& Begin(ILogger* logger, int level);

    // The source file name (the text after the last "/" or "\" of the path), ":" and the line
    // number as a signed decimal.
    LogRecord& AppendSource(std::string_view path, int line);
    // UTF-8 text, converted to wide (bytes of malformed text one unit each); null appends nothing.
    LogRecord& AppendNarrow(const char* text);
    LogRecord& AppendNarrow(std::string_view text);
    // A null text appends nothing.
    LogRecord& AppendWide(const char16_t* text);
    LogRecord& AppendWide(std::u16string_view text);
    LogRecord& AppendInt(int64_t value);
    LogRecord& AppendUShort(uint16_t value);
    LogRecord& AppendByte(uint8_t value);
    // The short version form ("2.1").
    LogRecord& AppendVersion(const EngineVersion& version);

    // Hands the line to the logger (a line without logger is dropped) and releases the text.
    // Returns the logger's result, 0 when dropped.
    int Emit();

    const std::u16string& Text() const { return m_text; }
    int Level() const { return m_level; }
    ILogger* Logger() const { return m_logger; }

private:
    ILogger* m_logger = nullptr;
    int m_level = kLogInfo;
    std::u16string m_text;
};
} // namespace Tarnex
