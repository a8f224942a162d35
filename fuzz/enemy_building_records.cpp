// Fuzz target: the outside data of the enemy building. A first byte below 128 makes the rest a
// peer's data: state records each cut off by a length byte before it (a record shorter than 4
// bytes or of a hash naming none of its states changes nothing); otherwise the rest is a saved
// record at the save version the next two bytes pick, read, saved, read again and saved to the
// same bytes. The building keeps one of its three states, or none yet.
// fuzz-link: game
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/races/StandartEnemyBuilding.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <algorithm>
#include <cstdint>

namespace
{
using fuzzsupport::Check;

bool KnownState(const StandartEnemyBuilding& building)
{
    const uint32_t hash = building.GetCurrentState().Hash();
    return hash == 0 || hash == StandartEnemyBuilding::kIdle.Hash() ||
           hash == StandartEnemyBuilding::kOnAttack.Hash() || hash == StandartEnemyBuilding::kDeath.Hash();
}

void PeerData(const uint8_t* data, size_t size)
{
    Ref<StandartEnemyBuilding> building(new StandartEnemyBuilding());
    size_t at = 0;
    while (at < size)
    {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        building->ReadNetState(data + at + 1, length);
        Check(KnownState(*building));
        at += 1 + length;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    if (data[0] < 128)
        PeerData(data + 1, size - 1);
    else
        fuzzsupport::RecordRoundTrip(
            data + 1, size - 1, [] { return Ref<StandartEnemyBuilding>(new StandartEnemyBuilding()); },
            [](StandartEnemyBuilding& read) { Check(KnownState(read)); },
            [](StandartEnemyBuilding& read, StandartEnemyBuilding& again) {
                Check(again.GetPendingState().Hash() == read.GetPendingState().Hash() ||
                      read.GetPendingState().Text().empty());
            });
    EnemyManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
