// The debug console's commands.
#include "Source/Game/app/ConsoleCommands.h"

#include "Source/Game/app/ConsoleCmd.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/Lobby.h"

#include <cstdlib>
#include <cstring>

// Turns console words into calls on the network layers; the words arrive lower-cased and without
// the command's name. Hosting and both list requests go through HLK_Client::CreateInstance, while
// closing, connecting and disconnecting use only a client that already exists. Connecting picks
// from the entries the server browser holds at that moment.
void CmdListCommands::Execute(const std::vector<std::string>&)
{
    ConsolePrint("Listing all commands...");
    for (const std::unique_ptr<CmdImplementation>& command : ConsoleCmd::Instance()->GetCommands())
        ConsolePrint("   " + command->GetName() + " : " + command->GetDescription());
}

void CmdCreateServer::Execute(const std::vector<std::string>&)
{
    HLK_Client::CreateInstance()->HostGame(HLK_GameSettings{});
}

void CmdListingLANServer::Execute(const std::vector<std::string>&)
{
    HLK_Client::CreateInstance()->GetServerBrowser().RequestLanList();
}

void CmdListingInetServer::Execute(const std::vector<std::string>&)
{
    HLK_Client::CreateInstance()->GetServerBrowser().RequestList();
}

void CmdCloseServer::Execute(const std::vector<std::string>&)
{
    if (HLK_Client* client = HLK_Client::Instance())
    {
        client->Shutdown();
        client->Close();
    }
}

void CmdConnectServer::Execute(const std::vector<std::string>& words)
{
    if (words.empty())
    {
        ConsolePrint("   error: syntax: " + GetName() + " <server num>");
        return;
    }
    // The leading decimal number of the word; 0 when it starts with none.
    const long n = std::strtol(words.front().c_str(), nullptr, 10);
    HLK_Client* client = HLK_Client::Instance();
    // Without a client the count is 0, so every number fails the test below and Connect is reached
    // only with a client.
    const size_t count = client ? client->GetServerBrowser().GetEntries().size() : 0;
    // Testing for less than 1 first keeps negative numbers away from the unsigned cast. With three
    // entries 1 to 3 pass, and 3 reads index 2.
    if (n < 1 || static_cast<unsigned long>(n) > count)
    {
        ConsolePrint("   error: invalid server num");
        return;
    }
    client->Connect(client->GetServerBrowser().GetEntries()[static_cast<size_t>(n - 1)].lobbyId);
}

void CmdDissconnectServer::Execute(const std::vector<std::string>&)
{
    if (HLK_Client* client = HLK_Client::Instance())
        client->Disconnect();
}

void CmdSearch_Lobby::Execute(const std::vector<std::string>& words)
{
    if (Lobby::IsLayerDisabled() || !Lobby::Instance())
        Lobby::CreateInstance();
    // Fetched only now, because the lines above may just have created the instance.
    Lobby* lobby = Lobby::Instance();
    // No argument means a search. Otherwise "n", "ne" and "new" all create a lobby, while "news"
    // differs at its fourth character and does nothing.
    if (words.empty())
        lobby->Search();
    // The word is compared with "new" over its own length.
    else if (std::strncmp(words.front().c_str(), "new", words.front().size()) == 0)
        lobby->Create();
    else
        return;
}
