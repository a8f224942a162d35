// Fuzz target: a player file of the server (player<n>.sav) at whatever version its first four
// bytes give, read for a seated player with the id 10. Whatever it holds, the load version is the
// same afterwards, the fast panel keeps at most its 18 places and every message to the player is
// one of the records the file gives (94, 85, 84, 87) at its length.
// fuzz-link: game
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

using fuzzsupport::Check;

namespace
{
constexpr uint64_t kPlayer = 10;

class FileServer : public HLK_Server
{
public:
    FileServer()
    {
        SlotAt(0).active = true;
        SlotAt(0).storeId = kPlayer;
    }
    void ReceiveLoop() override {}
    bool Send(uint64_t peer, const uint8_t* data, uint32_t size, int32_t) override
    {
        Check(peer == kPlayer && size > 0);
        const uint8_t id = data[0];
        Check((id == 94 && size == 5) || (id == 85 && size == 9) || (id == 84 && size == 73) ||
              (id == 87 && size == 10));
        return true;
    }
};

class FileServerHost : public IHLK_ServerHost
{
public:
    float GetEngineTime() override { return 1.0f; }
    uint32_t GetDateStamp() override { return 7; }
    std::string GetPersonaName(uint64_t) override { return "peer"; }
    void UnlockAchievement(int32_t, const char*) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    FileServerHost host;
    IHLK_ServerHost::Set(&host);
    const int before = FileUtils::GetLoadVersion();
    auto* server = new FileServer();
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    server->ReadPlayerState(in, static_cast<int64_t>(size), 0);
    Check(FileUtils::GetLoadVersion() == before);
    const HLK_PlayerData read = server->GetPlayerData()[0];
    Check(read.fastPanel.size() <= HLK_PlayerData::kFastPanel);
    delete server;
    IHLK_ServerHost::Set(nullptr);
    return 0;
}
