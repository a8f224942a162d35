// The debug console's line and command table.
#include "Source/Game/app/ConsoleCmd.h"

#include "Source/Game/app/ConsoleCommands.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"

#include <cctype>

namespace
{
// Gathers typed keys into m_line, one for each Pump, and on Enter splits the line into lower-case
// words and runs the command named by the first. The commands are owned by m_commands, while
// m_byName maps a name's hash to a position in that list, so positions must not shift once Add has
// stored them. ConsolePrint is the way back, used by the commands for their output.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsLineKey(int key)
{
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == ' ';
}
} // namespace

void ConsolePrint(const std::string& text)
{
    if (IEngine* engine = engGetEngine())
        engine->ConsoleWrite(Utf8ToWideString(text).c_str());
    engLog::Instance()->Write(engLogMessage(engLogInfo, text));
}

ConsoleCmd::ConsoleCmd()
{
    m_commands.reserve(10);
    Add(new CmdListCommands());
    Add(new CmdCreateServer());
    Add(new CmdListingLANServer());
    Add(new CmdListingInetServer());
    Add(new CmdCloseServer());
    Add(new CmdConnectServer());
    Add(new CmdDissconnectServer());
    Add(new CmdSearch_Lobby());
}

ConsoleCmd::~ConsoleCmd() = default;

void ConsoleCmd::Add(CmdImplementation* command)
{
    // The size before the push is the position the command is about to take, so this line must
    // stay ahead of emplace_back.
    m_byName[HashString(command->GetName())] = m_commands.size();
    m_commands.emplace_back(command);
}

void ConsoleCmd::Pump()
{
    IEngine* engine = engGetEngine();
    // Without an engine the key is 0, which matches neither branch below, so both can use the
    // engine unchecked.
    const int key = engine ? engine->ConsoleReadKey() : 0;
    if (IsLineKey(key))
    {
        const char16_t echo[2] = {static_cast<char16_t>(key), 0};
        engine->ConsoleWriteText(echo);
        m_line.push_back(static_cast<char>(key));
    }
    else if (key == kEnter)
    {
        engine->ConsoleWrite(u"");
        // The line is copied and cleared before it runs, so the next key starts a new line
        // whatever the command does.
        const std::string line = m_line;
        m_line.clear();
        Execute(line);
    }
}

void ConsoleCmd::Execute(const std::string& line)
{
    std::vector<std::string> words;
    const std::string text = Trimmed(line);
    size_t start = 0;
    // "con  2" with two spaces is cut into "con", an empty word and "2", and the empty one is
    // dropped. The "<=" lets an empty line through once, as a single empty word.
    while (start <= text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = Lowered(Trimmed(text.substr(start, end - start)));
        // The name is always the first word; empty arguments (repeated spaces) are dropped.
        if (!word.empty() || words.empty())
            words.push_back(std::move(word));
        start = end + 1;
    }
    if (words.empty())
        return;
    auto it = m_byName.find(HashString(words.front()));
    if (it == m_byName.end())
        return;
    words.erase(words.begin());
    m_commands[it->second]->Execute(words);
}
