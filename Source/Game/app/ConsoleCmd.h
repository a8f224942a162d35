// The debug console: keys typed into the console window ("-console": the terminal the game was
// started from) form a line; Enter runs the command it names with the words that follow.
#pragma once

#include "core/HashString.h"
#include "core/Singleton.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CmdImplementation;

class ConsoleCmd : public IInstance<ConsoleCmd>
{
public:
    static constexpr int32_t kEnter = 13;

    // Registers the eight commands.
    ConsoleCmd();
    ~ConsoleCmd() override;

    // Once a frame: reads at most one key without waiting. Letters, digits and spaces are echoed
    // and added to the line; Enter ends the line and runs it; every other key is ignored.
    void Pump();
    // Runs the command the line names: the first word, trimmed and lower-cased, picks the command;
    // the other words, trimmed and lower-cased, are its arguments (empty ones dropped). A name that
    // is no command does nothing.
    void Execute(const std::string& line);

    const std::vector<std::unique_ptr<CmdImplementation>>& GetCommands() const { return m_commands; }
    const std::string& GetLine() const { return m_line; }

private:
    void Add(CmdImplementation* command);

    std::map<HashString, size_t> m_byName;
    std::vector<std::unique_ptr<CmdImplementation>> m_commands;
    std::string m_line;
};

// Writes the text as one line to the console window and to the application log as info.
void ConsolePrint(const std::string& text);
