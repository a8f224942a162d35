// The older lobby, for now a recorder of its requests.
#include "Source/Game/net/Lobby.h"

#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <string>

namespace
{
// Adds to an int statistic of the current store user; the new value (0 without a store).
int32_t AddStat(const char* key, int32_t amount)
{
    Store::IStoreBackend* backend = Store::Backend();
    int32_t value = 0;
    // Without a store, or when the read fails, nothing is written: the amount is only ever added
    // to a value that was really read.
    if (!backend || !backend->GetStat(Store::GetCurrentUser(), key, value))
        return 0;
    value += amount;
    // The store is asked to keep the statistics only after it took the new value; the sum is
    // returned either way.
    if (backend->SetStat(Store::GetCurrentUser(), key, value))
        backend->StoreStats(Store::GetCurrentUser());
    return value;
}
int32_t ReadStat(const char* key)
{
    Store::IStoreBackend* backend = Store::Backend();
    int32_t value = 0;
    // A failed read gives the same 0 as a statistic that stands at 0; callers cannot tell them
    // apart.
    if (!backend || !backend->GetStat(Store::GetCurrentUser(), key, value))
        return 0;
    return value;
}

void WriteStat(const char* key, int32_t value)
{
    // Only sets the value. Callers write their whole group first and then call StoreWritten once.
    if (Store::IStoreBackend* backend = Store::Backend())
        backend->SetStat(Store::GetCurrentUser(), key, value);
}

void StoreWritten()
{
    if (Store::IStoreBackend* backend = Store::Backend())
        backend->StoreStats(Store::GetCurrentUser());
}

// A win (or defeat) counted in `gain` up to the cap; at the cap one is taken back from `other`.
void CountCapped(const char* gain, const char* other)
{
    int32_t gained = ReadStat(gain);
    int32_t taken = ReadStat(other);
    // With 30 wins and 4 defeats a further win leaves 30 and 3; with 30 and 0 both stay as they
    // are.
    if (gained < Lobby::kMaxWinsOrDefeats)
        ++gained;
    else if (taken > 0)
        --taken;
    WriteStat(gain, gained);
    WriteStat(other, taken);
    StoreWritten();
}
} // namespace

Lobby::Lobby()
{
    // The callback captures this, so the handle is kept for the destructor, which must unregister
    // it before the lobby is gone.
    m_memberChangeHandle =
        Store::RegisterCallback<Store::LobbyChatUpdate>([this](const Store::LobbyChatUpdate& update) {
            OnLobbyMemberChange(update.lobby, update.changed, update.change);
        });
}

Lobby::~Lobby() { Store::UnregisterCallback(m_memberChangeHandle); }

Lobby* Lobby::CreateInstance()
{
    if (!Instance())
        new Lobby();
    return Instance();
}

void Lobby::DecreaseReputation()
{
    // There is no lower bound: the reputation can go below 0, and FoulPlayScore then rises above
    // the number of complaints.
    const int32_t reputation = AddStat(kReputationStat, -2);
    AddStat(kDecreasesStat, 1);
    CoreServices::Log(CoreServices::kInfo, "You reputation decrement(-2) to: " + std::to_string(reputation));
}

void Lobby::IncreaseReputation()
{
    const int32_t reputation = AddStat(kReputationStat, 1);
    AddStat(kIncreasesStat, 1);
    CoreServices::Log(CoreServices::kInfo, "You reputation increment(+1) to: " + std::to_string(reputation));
}

void Lobby::RecordWin() { CountCapped(kWinsStat, kDefeatsStat); }

void Lobby::RecordDefeat() { CountCapped(kDefeatsStat, kWinsStat); }

void Lobby::AddComplaint()
{
    if (m_complaintSent)
        return;
    AddStat(kComplaintsStat, 1);
    m_complaintSent = true;
}

int32_t Lobby::FoulPlayScore()
{
    // Subtracted in 64 bits because a strongly negative reputation could overflow 32. 3 complaints
    // with reputation -2 give 5; with reputation 10 the result is 0.
    const int64_t score = int64_t{ReadStat(kComplaintsStat)} - ReadStat(kReputationStat);
    return score <= 0 ? 0 : static_cast<int32_t>(score > INT32_MAX ? INT32_MAX : score);
}

void Lobby::ResetExpeditionStatistics()
{
    // Cleared before the version check, so a new expedition allows a complaint again even when the
    // statistics are current.
    m_complaintSent = false;
    const int32_t version = ReadStat(kVersionStat);
    if (version >= kStatisticsVersion)
        return;
    for (const char* key : {"stat_g_single_biome", "stat_g_connectings", kIncreasesStat, kDecreasesStat,
                            kComplaintsStat, kReputationStat, kWinsStat, kDefeatsStat})
        WriteStat(key, 0);
    // The new version goes into the same batch as the zeros, so the next expedition finds the set
    // current and returns early.
    WriteStat(kVersionStat, kStatisticsVersion);
    StoreWritten();
    CoreServices::Log(CoreServices::kInfo, "Current stat version " + std::to_string(version));
    CoreServices::Log(CoreServices::kInfo, "New stat version " + std::to_string(kStatisticsVersion));
    CoreServices::Log(CoreServices::kInfo, "Reset stats..");
}
