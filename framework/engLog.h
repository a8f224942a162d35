// The application log: a level mask, listeners, a time prefix on every line, and a buffer of
// formatted lines that goes to the log file in the user folder at most every two seconds.
#pragma once

#include "framework/engBaseObject.h"
#include "framework/engLogMessage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum engLogLevel : int32_t
{
    engLogDebug = 1,
    engLogInfo = 2,
    engLogWarning = 4,
    engLogError = 8,
    engLogCritical = 16,
};

// The log level of an engine level: 1 debug, 2 warning, 3 error, anything else info.
int32_t engLogLevelFromEngine(int engineLevel);

class engLog : public engBaseObject
{
public:
    // Receives each accepted message's bare text (no time, no level letter) and its level.
    class Listener
    {
    public:
        virtual void OnLogMessage(const std::u16string& text, int32_t level) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr int32_t kAllLevels = 0xffff;
    // Seconds of running time between two writes of the file while lines wait.
    static constexpr float kFlushInterval = 2.0f;

    // The process's log, created on first use with the name "engine"; it also becomes the core
    // utilities' log.
    static engLog* Instance();

    explicit engLog(std::u16string_view appName);

    void Write(const engLogMessage& message) { WriteMessage(message, false); }
    // Write of a message of the UTF-8 text, converted as engLogMessage converts it but into text
    // the log keeps, so that a line logged in play takes no storage of its own.
    void WriteUtf8(int32_t level, std::string_view text);
    // An info message.
    void WriteText(std::string_view text);
    // A forced message passes whatever the level mask says.
    void WriteMessage(const engLogMessage& message, bool force) { WriteLine(message.text, message.level, force); }

    // Adds the listener once; returns its position. Listeners are not owned.
    int AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    void SetLevelMask(int32_t mask) { m_levelMask = mask; }
    int32_t GetLevelMask() const { return m_levelMask; }
    void SetTimePrefix(bool on) { m_timePrefix = on; }

    // The file becomes the name's letters and digits plus ".log", in the engine's user folder.
    void SetAppName(std::u16string_view name);
    const std::u16string& GetFileName() const { return m_fileName; }
    const std::u16string& GetFilePath() const { return m_filePath; }

    // Once a frame: writes the file when lines have waited for the flush interval.
    void Update(float dt);
    // Writes the waiting lines (the first write of a run replaces the old file and starts with
    // the header). Lines that could not be written stay for the next call.
    void SaveToFile();

    // The formatted lines not yet in the file, separated by line feeds.
    const std::u16string& GetBuffer() const { return m_buffer; }

    // While on, every message of warning level or above is also written at once to the standard
    // error stream, after the application's name. The application base turns it on while the
    // program starts, so that a bad start is told on the terminal and not only in the file.
    void SetEchoToStandardError(bool on) { m_echo = on; }
    // True once the log file could be opened neither in the user folder nor in the working
    // folder: the lines then go to the standard error stream at each flush. The terminal is told
    // once, when the user folder's file cannot be written, where the log goes instead.
    bool WritesToStandardError() const { return m_toStandardError; }

private:
    void WriteLine(const std::u16string& text, int32_t level, bool force);
    bool WriteBuffer(class engTextFile& file, size_t length);
    std::u16string Header();
    // "<application>: " before the log's own messages on the terminal.
    std::u16string TerminalPrefix();
    // The first write of a run found no file it could open: says so once and chooses the
    // working folder's file (already open in file) or the standard error stream.
    void TellUnwritableLog(const std::u16string& refusedPath, bool workingFolderOpened);

    std::u16string m_fileName;
    std::u16string m_filePath;
    bool m_timePrefix = true;
    bool m_newFilePending = true;
    int32_t m_levelMask = kAllLevels;
    std::vector<Listener*> m_listeners;
    float m_flushTimer = 0.0f;
    std::u16string m_buffer;
    // WriteUtf8's converted text, and whether a line of it is being written (a listener that logs
    // meanwhile gets text of its own).
    std::u16string m_text;
    bool m_textInUse = false;
    bool m_echo = false;
    bool m_toStandardError = false;
};
