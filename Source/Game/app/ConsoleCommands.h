// The debug console's commands: the base and the eight commands, which drive the multiplayer
// layers. They form one family registered together, so they share one file.
#pragma once

#include <string>
#include <vector>

class CmdImplementation
{
public:
    CmdImplementation(std::string name, std::string description)
        : m_name(std::move(name)), m_description(std::move(description))
    {
    }
    virtual ~CmdImplementation() = default;

    // words: the argument words after the command's name.
    virtual void Execute(const std::vector<std::string>& words) = 0;

    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }

private:
    std::string m_name;
    std::string m_description;
};

// "help": lists every command with its description.
class CmdListCommands : public CmdImplementation
{
public:
    CmdListCommands() : CmdImplementation("help", "list all commands.") {}
    void Execute(const std::vector<std::string>& words) override;
};

// "server": hosts a game of the second network layer with empty settings.
class CmdCreateServer : public CmdImplementation
{
public:
    CmdCreateServer() : CmdImplementation("server", "create server") {}
    void Execute(const std::vector<std::string>& words) override;
};

// "lan": asks for the local network's servers.
class CmdListingLANServer : public CmdImplementation
{
public:
    CmdListingLANServer() : CmdImplementation("lan", "list lan servers") {}
    void Execute(const std::vector<std::string>& words) override;
};

// "inet": asks for the internet's servers.
class CmdListingInetServer : public CmdImplementation
{
public:
    CmdListingInetServer() : CmdImplementation("inet", "list internet servers") {}
    void Execute(const std::vector<std::string>& words) override;
};

// "close": shuts the second layer's client down.
class CmdCloseServer : public CmdImplementation
{
public:
    CmdCloseServer() : CmdImplementation("close", "close current server") {}
    void Execute(const std::vector<std::string>& words) override;
};

// "con <n>": connects to the n-th server of the last list (counted from 1).
class CmdConnectServer : public CmdImplementation
{
public:
    CmdConnectServer() : CmdImplementation("con", "connect to selected server, usage: con <server num>") {}
    void Execute(const std::vector<std::string>& words) override;
};

// "dis": disconnects from the server.
class CmdDissconnectServer : public CmdImplementation
{
public:
    CmdDissconnectServer() : CmdImplementation("dis", "disconnect from server") {}
    void Execute(const std::vector<std::string>& words) override;
};

// "lobby [new]": searches the older layer's lobbies, or creates one.
class CmdSearch_Lobby : public CmdImplementation
{
public:
    CmdSearch_Lobby() : CmdImplementation("lobby", "search lobbies, or create one: lobby [new]") {}
    void Execute(const std::vector<std::string>& words) override;
};
