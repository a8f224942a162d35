// Writes the audio loggers' lines in the engine's shape.
#include "Tarnex/src/Sound/AudioLog.h"

#include "Tarnex/src/Portable/Portable.h"

#include <string>

namespace Tarnex
{
// Turns a call site and a message into one wide-character log line and hands it to the logger. The
// null-argument variant only words its message and then takes the same path.
void LogAudioLine(const std::shared_ptr<ILogger>& logger, int level, std::string_view operation,
                  std::u16string_view message, std::source_location where)
{
    if (!logger)
        return;
    std::string_view file = where.file_name();
    // Both separators count, so "src/Sound/Music.cpp" becomes "Music.cpp"; a name without a
    // separator stays whole.
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    std::string head(file);
    head += ':';
    head += std::to_string(static_cast<long>(where.line()));
    head += ' ';
    head += operation;
    head += " - ";
    std::u16string line = Utf8ToWideString(head);
    line += message;
    logger->Log(level, line);
}

void LogAudioNullArgument(const std::shared_ptr<ILogger>& logger, std::string_view operation,
                          std::string_view argument, std::source_location where)
{
    std::u16string text = u"Argument '";
    text += Utf8ToWideString(argument);
    text += u"' is null";
    // The caller's location is passed on; otherwise the line would name this place.
    LogAudioLine(logger, kLogError, operation, text, where);
}
} // namespace Tarnex
