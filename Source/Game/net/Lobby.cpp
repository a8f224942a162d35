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
    if (!backend || !backend->GetStat(Store::GetCurrentUser(), key, value))
        return 0;
    value += amount;
    if (backend->SetStat(Store::GetCurrentUser(), key, value))
        backend->StoreStats(Store::GetCurrentUser());
    return value;
}
} // namespace

Lobby* Lobby::CreateInstance()
{
    if (!Instance())
        new Lobby();
    return Instance();
}

void Lobby::Update(float dt)
{
    ++m_updates;
    if (m_network)
        m_network->Update(dt);
}

void Lobby::DecreaseReputation()
{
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
