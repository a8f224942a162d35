// Standard engine log lines built with LogRecord.
#include "Tarnex/src/Log/LogMessages.h"

#include "Tarnex/src/Log/LogRecord.h"

namespace Tarnex
{
namespace
{
// Source location, " ", operation, " - ": the common head of an operation's message.
LogRecord& BeginOperation(LogRecord& r, std::string_view operation, const std::source_location& where)
{
    r.AppendSource(where.file_name(), static_cast<int>(where.line()));
    r.AppendWide(u" ");
    r.AppendNarrow(operation);
    return r.AppendWide(u" - ");
}
} // namespace

// The default for where is evaluated at the call, so the line names the caller's file and line,
// not this function's. A wrapper must pass its own where on to keep that.
int LogInvalidArgument(ILogger* logger, std::string_view operation, std::string_view argument, int64_t value,
                       std::source_location where)
{
    LogRecord r(logger, kLogError);
    BeginOperation(r, operation, where).AppendWide(u"Argument '").AppendNarrow(argument);
    // For operation "Open", argument "size" and value -1 the text after the source reads: Open -
    // Argument 'size' is invalid (-1).
    r.AppendWide(u"' is invalid (").AppendInt(value).AppendWide(u")");
    return r.Emit();
}

int LogNullArgument(ILogger* logger, std::string_view operation, std::string_view argument, std::source_location where)
{
    LogRecord r(logger, kLogError);
    BeginOperation(r, operation, where).AppendWide(u"Argument '").AppendNarrow(argument).AppendWide(u"' is null");
    // With a null logger the text is still built, then dropped, and the result is 0.
    return r.Emit();
}

int LogUnimplementedEnum(ILogger* logger, std::string_view operation, std::string_view enumerator,
                         std::source_location where)
{
    LogRecord r(logger, kLogError);
    BeginOperation(r, operation, where).AppendWide(u"Unimplemented enum value '").AppendNarrow(enumerator);
    r.AppendWide(u"'");
    return r.Emit();
}

int LogOperation(ILogger* logger, int level, std::string_view operation, std::u16string_view message,
                 std::source_location where)
{
    LogRecord r(logger, level);
    BeginOperation(r, operation, where).AppendWide(message);
    return r.Emit();
}

int LogAtSource(ILogger* logger, int level, std::u16string_view message, std::source_location where)
{
    LogRecord r(logger, level);
    // BeginOperation is not used here, since it would leave a stray " - " without an operation.
    r.AppendSource(where.file_name(), static_cast<int>(where.line())).AppendWide(u" ").AppendWide(message);
    return r.Emit();
}

// Adds no quote marks itself, so the caller puts them in before and after: "File '", "a.txt" and
// "' missing" give "File 'a.txt' missing".
std::u16string Quoted(std::u16string_view before, std::u16string_view what, std::u16string_view after)
{
    std::u16string text;
    text.reserve(before.size() + what.size() + after.size());
    text.append(before).append(what).append(after);
    return text;
}

int LogLifecycle(ILogger* logger, std::u16string_view text)
{
    LogRecord r(logger, kLogInfo);
    r.AppendWide(text);
    return r.Emit();
}
} // namespace Tarnex
