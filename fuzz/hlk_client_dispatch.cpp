// Fuzz target: the second layer's client (and the code both sides share, which it runs first)
// receiving arbitrary packets from its server's id, frame by frame. Each input packet is a
// little-endian 16-bit length and that many bytes (fewer at the input's end); the client greets
// the server first, so every packet comes from the peer it listens to. Whatever arrives, the
// world stays inside its limits and the lists stay bounded. A small world with its fires and
// weather takes the fire, lightning and weather messages: no fire burns outside its grid, and the
// send switch is on again after every packet.
// fuzz-link: game
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"
#include "fuzz/support/CellMessageFuzz.h"
#include "fuzz/support/FuzzCheck.h"

#include <cmath>
#include <vector>

using fuzzsupport::Check;

namespace
{
// World that the client under test writes into. It keeps nothing but a cell grid and a background
// grid, and turns the other calls into checks on the arguments the message handlers let through.
// Calls that would create or change an entity return false or null, so the client gets no entity
// back from here.
class FuzzWorld : public IHLK_ClientWorld
{
public:
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    // Both grids are wiped, so pointers taken from CellAt or BackgroundAt before a resize must not
    // be used after it. A background cell covers two by two cells, rounded up: a 5 × 3 world has 3
    // × 2 = 6 of them.
    void Resize(int32_t width, int32_t height) override
    {
        Check(width >= 1 && width <= HLK_ClientMessages::kMaxWorldSide);
        Check(height >= 1 && height <= HLK_ClientMessages::kMaxWorldSide);
        m_width = width;
        m_height = height;
        m_cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), WorldCell{});
        m_background.assign(static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2),
                            BackgroundCell{});
    }
    // Until the first Resize the grid is empty, so every index gives null.
    WorldCell* CellAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < m_cells.size() ? &m_cells[static_cast<size_t>(index)]
                                                                         : nullptr;
    }
    BackgroundCell* BackgroundAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < m_background.size()
                   ? &m_background[static_cast<size_t>(index)]
                   : nullptr;
    }
    int32_t FindBlockIndex(uint32_t hash) const override
    {
        // Gives the handlers both outcomes, unknown and found, from the hash alone: 99 is a
        // multiple of 3 and gives -1, while 100 gives 0 and 149 gives 49. The modulus has to stay
        // equal to kBlockTypes, or PlaceBlock would reject indices handed out here.
        return hash % 3 == 0 ? -1 : static_cast<int32_t>(hash % 50);
    }
    void SetWorldState(int32_t, float dayTime, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        // Fails for NaN alone, which is the one value unequal to itself; an infinite time passes.
        Check(dayTime == dayTime);
    }
    void SetDayClock(float dayTime, int32_t) override { Check(dayTime == dayTime); }
    void AddBackgroundRegion(float left, float top, float right, float bottom, int32_t) override
    {
        // A NaN edge fails as well, since comparisons with NaN are false.
        Check(left <= right && top <= bottom);
        ++m_regions;
    }
    void AddPortalCell(int32_t, int32_t) override {}
    void AddTreeId(uint64_t) override {}
    void TakePending(HLK_PendingBatches&) override {}
    bool GetOwnView(NetworkHelper::PlayerView&) const override { return false; }
    // What the shared handlers hand on has passed their checks: cells in the grid, block indices
    // of the table, variants of a nibble, whole records and finite points, terminated names.
    bool ApplyWaterEffect(const uint8_t* data, uint32_t size) override
    {
        // The size is tested first, so the first byte is not read from an empty message.
        Check(size == 13 && data[0] == 20);
        return false;
    }
    int32_t GetBlockTypeCount() const override { return kBlockTypes; }
    void PlaceBlock(const HLK_BlockPlacement& p) override
    {
        // Measured against the size set by the last Resize; before one, both sides are 0 and any
        // placement fails. Below, -1 is accepted for the block index and for the variant.
        Check(p.x >= 0 && p.y >= 0 && p.x < m_width && p.y < m_height);
        Check(p.blockIndex >= -1 && p.blockIndex < kBlockTypes);
        Check(p.variant >= -1 && p.variant < 16);
    }
    bool ApplyBlockInstanceMessage(const uint8_t* data, uint32_t size) override
    {
        Check(size == 17 && data[0] == 93);
        return false;
    }
    bool ApplyPositionSample(uint64_t id, const uint8_t*, uint32_t size) override
    {
        // A lower bound, unlike the exact sizes required of the other records.
        Check(id != 0 && size >= 21);
        return false;
    }
    bool ApplyDroppedState(uint64_t id, float x, float y, const uint8_t*, uint32_t size, bool) override
    {
        Check(id != 0 && size == 91 && std::isfinite(x) && std::isfinite(y));
        return false;
    }
    bool CreateNetItemEntity(const HLK_ItemEntitySpawn& spawn) override
    {
        Check(spawn.id != 0 && std::isfinite(spawn.x) && std::isfinite(spawn.y) && spawn.stateSize == 50);
        return false;
    }
    bool ChangeNetItemEntity(uint64_t id, float x, float y, const uint8_t*, uint32_t size) override
    {
        Check(id != 0 && std::isfinite(x) && std::isfinite(y) && size == 50);
        return false;
    }
    IEnemyBase* CreateNetCreature(const HLK_CreatureSpawn& spawn) override
    {
        // The kind has 1 to 29 characters.
        Check(!spawn.kind.empty() && spawn.kind.size() < 30 && std::isfinite(spawn.x) && std::isfinite(spawn.y));
        return nullptr;
    }
    IEnemyBase* SpawnNetDwarf(bool, int32_t, bool, uint64_t id) override
    {
        Check(id != 0);
        return nullptr;
    }
    bool CreateReturningDwarf(const HLK_ReturningDwarf& dwarf) override
    {
        Check(std::isfinite(dwarf.health) && std::isfinite(dwarf.maxHealth) && std::isfinite(dwarf.x) &&
              std::isfinite(dwarf.y));
        for (float value : dwarf.skillValues)
            Check(std::isfinite(value));
        return false;
    }

private:
    static constexpr int32_t kBlockTypes = 50;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<WorldCell> m_cells;
    std::vector<BackgroundCell> m_background;
    int m_regions = 0;
};

// Owns the world and the clock the client reads. GetWorld hands out the address of a member, so
// the host has to outlive the client's use of it.
class FuzzHost : public IHLK_ClientHost
{
public:
    float GetEngineTime() override { return m_time; }
    void ShowBanner(const std::u16string&) override {}
    void AddChatLine(const std::u16string&, const std::u16string&) override {}
    std::u16string Localize(const std::string& key) override { return std::u16string(key.begin(), key.end()); }
    void AddStoreStatistic(int32_t, const char*, float) override {}
    void RequestShutdown() override {}
    bool ShowMessageBox(const char*, const char*) override { return false; }
    IHLK_ClientWorld* GetWorld() override { return &m_world; }
    // Advanced by the frame loop, since nothing else moves the clock.
    float m_time = 1.0f;
    FuzzWorld m_world;
};
} // namespace

// Builds the globals, connects the client, then feeds one packet per frame and checks the limits
// after each, so a failure stops at the packet that caused it. The fuzzer runs many inputs in one
// process, so everything set globally here is taken down before returning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = &cellmessagefuzz::SmallWorld();
    CurrentWorld = world;
    // Neither object is deleted directly; both are given back through ReleaseInstance at the end.
    FireManager& fires = *new FireManager();
    new Weather();
    Store::Init();
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId server = Store::Offline()->CreateUser("server");
    FuzzHost host;
    IHLK_ClientHost::Set(&host);
    HLK_Client* client = HLK_Client::CreateInstance();
    client->Connect(server, false);
    size_t pos = 0;
    int frames = 0;
    // A single byte left at the end cannot hold a length and is ignored. The frame cap bounds the
    // time one input can take.
    while (pos + 2 <= size && frames < 64)
    {
        // Low byte first: bytes 5 and 1 give 5 + 256 = 261. If just 3 bytes remain, the packet is
        // cut to 3; a length of 0 still sends an empty packet and uses up a frame.
        size_t length = data[pos] | (data[pos + 1] << 8);
        pos += 2;
        if (length > size - pos)
            length = size - pos;
        // Queued before Update, so the client can take it in this same frame.
        Store::Backend()->SendP2PPacket(server, self, data + pos, static_cast<uint32_t>(length), Store::kSendReliable,
                                        0);
        pos += length;
        // The clock moves by the same step Update is given, so the two agree; after 64 frames it
        // reads 33.
        host.m_time += 0.5f;
        client->Update(0.5f);
        ++frames;
        Check(client->GetPlayerInfos().size() <= 64);
        Check(client->GetEndStatistics().rows.size() <= 64);
        Check(client->GetOwnSlot() >= 0 && client->GetOwnSlot() < HLK_ClientMessages::kMaxSlots);
        Check(client->GetState() >= HLK_ClientState::kUnknown && client->GetState() <= HLK_ClientState::kJoinsToInvite);
        // Fires are held against the small world's grid, not against the FuzzWorld the client
        // resizes.
        for (const FireManager::FireRecord& record : fires.GetFires())
            Check(world->IsInside(record.cell.x, record.cell.y));
        Check(NetNotifyFlag);
    }
    // The client goes first, while its host and the store still exist. The host is a local object,
    // so its global pointer is cleared before it goes out of scope, and CurrentWorld is cleared
    // after the weather and fires are released.
    HLK_Client::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
    Store::Shutdown();
    Weather::ReleaseInstance();
    FireManager::ReleaseInstance();
    CurrentWorld = nullptr;
    return 0;
}
