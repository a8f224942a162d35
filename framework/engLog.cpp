// The application log: filtering, listeners, line formatting and the log file.
#include "framework/engLog.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/Utf8.h"
#include "framework/engGameApp.h"
#include "framework/engString.h"
#include "framework/engTextConv.h"
#include "framework/engTextFile.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Wide units converted to UTF-8 at a time: at most three bytes each, inside the converter's
// 20,479-byte buffer.
constexpr size_t kPieceUnits = 6000;

void CoreLog(int level, std::string_view text)
{
    // A line the log would drop (no application, a level left out) is not converted first: the
    // game's own notices pass through here on every dug block.
    engLog* log = engLog::Instance();
    const int32_t logLevel = engLogLevelFromEngine(level);
    if (!engGameApp::Instance() || (logLevel & log->GetLevelMask()) == 0)
        return;
    log->WriteUtf8(logLevel, text);
}

const char16_t* LevelLetter(int32_t level)
{
    switch (level)
    {
    case engLogDebug: return u"d ";
    case engLogWarning: return u"w ";
    case engLogError: return u"e ";
    case engLogCritical: return u"c ";
    default: return u"";
    }
}

std::u16string EngineText(IEngine* engine, EngineTextState id)
{
    const char16_t* text = engine ? engine->GetState(id) : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

// A clock field as "%02d" writes it (two digits at least), onto the text.
void AppendClockField(std::u16string& text, unsigned value)
{
    if (value >= 100)
        text += static_cast<char16_t>(u'0' + value / 100);
    text += static_cast<char16_t>(u'0' + value / 10 % 10);
    text += static_cast<char16_t>(u'0' + value % 10);
}

// Text and a line feed to the standard error stream, whole, as UTF-8.
void WriteStandardError(std::u16string_view text)
{
    std::string utf8 = WideToUtf8String(text);
    utf8 += '\n';
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

// Lone surrogates become U+FFFD, so that one bad message cannot keep the rest from the file.
std::u16string RepairSurrogates(std::u16string_view text)
{
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (IsHighSurrogate(out[i]) && i + 1 < out.size() && IsLowSurrogate(out[i + 1]))
            ++i;
        else if (IsHighSurrogate(out[i]) || IsLowSurrogate(out[i]))
            out[i] = u'\xFFFD';
    }
    return out;
}

// The text as UTF-8 in pieces that fit the converter; false when the engine converts nothing.
bool ToUtf8(std::u16string_view text, std::string& out)
{
    engTextConv* conv = engTextConv::Instance();
    while (!text.empty())
    {
        size_t n = std::min(text.size(), kPieceUnits);
        if (n < text.size() && IsHighSurrogate(text[n - 1]))
            --n;
        std::u16string_view piece = text.substr(0, n);
        std::string utf8 = conv->ToUtf8(piece);
        if (utf8.empty())
            utf8 = conv->ToUtf8(RepairSurrogates(piece));
        if (utf8.empty())
            return false;
        out += utf8;
        text.remove_prefix(n);
    }
    return true;
}
} // namespace

int32_t engLogLevelFromEngine(int engineLevel)
{
    switch (engineLevel)
    {
    case 1: return engLogDebug;
    case 2: return engLogWarning;
    case 3: return engLogError;
    default: return engLogInfo;
    }
}

engLog* engLog::Instance()
{
    static engLog* s_instance = [] {
        engLog* log = new engLog(u"engine");
        // A sink installed before the engine's log (a test's capture) keeps the lines.
        if (!CoreServices::GetLog())
            CoreServices::SetLog(CoreLog);
        return log;
    }();
    return s_instance;
}

engLog::engLog(std::u16string_view appName)
{
    m_fileName = std::u16string(appName) + u".log";
    m_filePath = m_fileName;
}

void engLog::WriteText(std::string_view text) { WriteUtf8(engLogInfo, text); }

void engLog::WriteUtf8(int32_t level, std::string_view text)
{
    if (m_textInUse)
    {
        Write(engLogMessage(level, text));
        return;
    }
    m_textInUse = true;
    m_text.clear();
    engLogMessage::AppendText(text, m_text);
    WriteLine(m_text, level, false);
    m_textInUse = false;
}

void engLog::WriteLine(const std::u16string& text, int32_t level, bool force)
{
    if (!engGameApp::Instance())
        return;
    if (!force && (level & m_levelMask) == 0)
        return;
    for (Listener* listener : m_listeners)
        listener->OnLogMessage(text, level);
    if (m_echo && level >= engLogWarning)
        WriteStandardError(TerminalPrefix() + text);

    if (!m_buffer.empty())
        m_buffer += u'\n';
    if (m_timePrefix)
    {
        EngineTime now;
        if (IEngine* engine = engGetEngine())
            engine->GetTime(&now);
        // "%1:%2:%3: " with each field as "%02d", written in place.
        AppendClockField(m_buffer, now.hours);
        m_buffer += u':';
        AppendClockField(m_buffer, now.minutes);
        m_buffer += u':';
        AppendClockField(m_buffer, now.seconds);
        m_buffer += u": ";
    }
    m_buffer += LevelLetter(level);
    m_buffer += text;
}

int engLog::AddListener(Listener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        return static_cast<int>(it - m_listeners.begin());
    m_listeners.push_back(listener);
    return static_cast<int>(m_listeners.size() - 1);
}

void engLog::RemoveListener(Listener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void engLog::SetAppName(std::u16string_view name)
{
    m_fileName.clear();
    for (char16_t c : name)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            m_fileName += c;
    m_fileName += u".log";
    m_filePath = EngineText(engGetEngine(), ENG_USER_FOLDER) + m_fileName;
}

void engLog::Update(float dt)
{
    if (m_buffer.empty())
        return;
    m_flushTimer += dt;
    if (m_flushTimer >= kFlushInterval)
        SaveToFile();
}

std::u16string engLog::Header()
{
    IEngine* engine = engGetEngine();
    EngineDate date;
    if (engine)
        engine->GetDate(&date);
    std::u16string started = u"Log Started (%1.%2.%3)";
    engString::Arg(started, u"%02d", date.day);
    engString::Arg(started, u"%02d", static_cast<uint16_t>(date.month));
    engString::Arg(started, u"%04d", date.year);
    return started + u"\n" + u"Engine version: " + EngineText(engine, ENG_VERSION) + u"\n" + u"App: '" +
           EngineText(engine, ENG_APP_NAME) + u"', version " + EngineText(engine, ENG_APP_VERSION) + u"\n" +
           u"Language: " + EngineText(engine, ENG_LANGUAGE) + u"\n" + u"--------------------------------------\n";
}

std::u16string engLog::TerminalPrefix()
{
    std::u16string name = EngineText(engGetEngine(), ENG_APP_NAME);
    return name.empty() ? std::u16string() : name + u": ";
}

void engLog::TellUnwritableLog(const std::u16string& refusedPath, bool workingFolderOpened)
{
    if (workingFolderOpened && refusedPath == m_filePath)
        return;
    std::u16string text = TerminalPrefix() + u"the log cannot be written to " + refusedPath;
    if (workingFolderOpened)
        text += u"; it goes to " + m_filePath + u" in the working folder";
    else
    {
        if (refusedPath != m_filePath)
            text += u" nor to " + m_filePath + u" in the working folder";
        text += u"; it goes to the standard error stream";
        m_toStandardError = true;
    }
    WriteStandardError(text);
}

bool engLog::WriteBuffer(engTextFile& file, size_t length)
{
    std::string utf8;
    if (m_newFilePending && !ToUtf8(Header(), utf8))
        return false;
    if (!ToUtf8(std::u16string_view(m_buffer).substr(0, length), utf8))
        return false;
    utf8 += '\n';
    return file.WriteString(utf8) && file.Flush();
}

void engLog::SaveToFile()
{
    m_flushTimer = 0.0f;
    if (m_buffer.empty())
        return;
    if (m_toStandardError)
    {
        // Nothing waits in memory for a file that cannot be written.
        WriteStandardError(m_newFilePending ? Header() + m_buffer : m_buffer);
        m_newFilePending = false;
        m_buffer.clear();
        return;
    }
    engTextFile file;
    if (m_newFilePending)
    {
        if (!file.Open(m_filePath, engFile::kWrite))
        {
            const std::u16string refused = m_filePath;
            m_filePath = m_fileName;
            const bool opened = file.Open(m_filePath, engFile::kWrite);
            TellUnwritableLog(refused, opened);
            if (m_toStandardError)
            {
                SaveToFile();
                return;
            }
        }
    }
    else
    {
        file.Open(m_filePath, engFile::kAppend);
    }
    if (!file.IsOpen())
        return;

    // Only what is in the buffer now is written: closing a file that failed logs a line itself.
    size_t length = m_buffer.size();
    bool written = WriteBuffer(file, length);
    file.Close();
    if (!written)
        return;
    m_newFilePending = false;
    m_buffer.erase(0, length);
    if (!m_buffer.empty() && m_buffer[0] == u'\n')
        m_buffer.erase(0, 1);
}
