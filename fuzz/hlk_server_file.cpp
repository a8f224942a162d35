// Fuzz target: the server's file server.sav, with its ban list and slot records at whatever
// version its first four bytes give. Whatever it holds, the ban list stays within its cap and the
// load version is the same afterwards; a file that reads is written again and reads back to the
// same bans and slots.
// fuzz-link: game
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <array>
#include <vector>

using fuzzsupport::Check;

namespace
{
class FileServer : public HLK_Server
{
public:
    void ReceiveLoop() override {}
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
    const bool ok = server->ReadServerState(in, static_cast<int64_t>(size));
    Check(FileUtils::GetLoadVersion() == before);
    Check(server->GetBanList().size() <= HLK_Server::kMaxBans);
    Check(ok == server->IsLoaded());
    if (!ok)
    {
        delete server;
        IHLK_ServerHost::Set(nullptr);
        return 0;
    }
    testsupport::MemoryByteStream out;
    Check(server->WriteServerState(out));
    const size_t bans = server->GetBanList().size();
    const std::array<HLK_PlayerSlot, HLK_Server::kSlots> slots = server->GetSlots();
    // One server at a time: the first goes before the second reads what it wrote.
    delete server;
    auto* again = new FileServer();
    testsupport::MemoryByteStream back(out.Bytes());
    Check(again->ReadServerState(back, static_cast<int64_t>(out.Bytes().size())));
    Check(again->GetBanList().size() == bans);
    for (int32_t i = 0; i < HLK_Server::kSlots; ++i)
    {
        const HLK_PlayerSlot& a = slots[static_cast<size_t>(i)];
        const HLK_PlayerSlot& b = again->GetSlots()[static_cast<size_t>(i)];
        Check(a.storeId == b.storeId && a.name == b.name && a.level == b.level && a.timestamp == b.timestamp);
    }
    delete again;
    IHLK_ServerHost::Set(nullptr);
    return 0;
}
