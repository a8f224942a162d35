// Services that core code needs from the layers above it (log, localised text, drawing colour,
// user folder). Those layers install them at start-up, so core never depends upwards; until they
// do, each service has a plain fallback.
#pragma once

#include <string>
#include <string_view>

class CoreServices
{
public:
    enum LogLevel : int
    {
        kInfo = 0,
        kDebug = 1,
        kWarning = 2,
        kError = 3,
    };

    using LogFn = void (*)(int level, std::string_view text);
    // Fills found (when given) and returns the localised text of a string-table key.
    using LocalizeFn = std::u16string (*)(std::string_view key, bool* found);
    // Writes the current drawing colour as red, green, blue, alpha (0 to 255 each).
    using DrawColorFn = void (*)(int rgba[4]);
    using UserFolderFn = std::u16string (*)();

    static void SetLog(LogFn fn) { s_log = fn; }
    static LogFn GetLog() { return s_log; }
    static void SetLocalize(LocalizeFn fn) { s_localize = fn; }
    static void SetDrawColor(DrawColorFn fn) { s_drawColor = fn; }
    static void SetUserFolder(UserFolderFn fn) { s_userFolder = fn; }

    // Without an installed log the line goes to the standard error stream.
    static void Log(int level, std::string_view text);
    // Without an installed localiser every key is missing: found is false and the text empty.
    static std::u16string Localize(std::string_view key, bool* found = nullptr);
    // Without an installed source the drawing colour is opaque white.
    static void DrawColor(int rgba[4]);
    // Without an installed source there is no user folder (empty text).
    static std::u16string UserFolder();

private:
    static inline LogFn s_log = nullptr;
    static inline LocalizeFn s_localize = nullptr;
    static inline DrawColorFn s_drawColor = nullptr;
    static inline UserFolderFn s_userFolder = nullptr;
};
