// Fuzz target: the arrow tower's outside data. The first byte picks what the rest is: 0 a peer's
// records for the tower (each cut off by a length byte before it: message 46 with the facing and
// the pose, or any other id or size), anything else its saved record at the save version the next
// two bytes pick. A record is used only whole; the pose stays one the tower has, the facing a
// flag; a loaded tower's health stays finite and its maximum is the template's full health.
// fuzz-link: game
#include "Source/Game/combat/ArrowTowerEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size == 0)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const uint8_t mode = data[0];
    ++data;
    --size;
    {
        Ref<ArrowTowerEntity> tower(new ArrowTowerEntity());
        tower->SetFlag(1);
        if (mode == 0)
        {
            size_t at = 0;
            while (at < size)
            {
                const size_t length = std::min<size_t>(data[at], size - at - 1);
                const bool handled = tower->HandleNetMessage(data + at + 1, length);
                Check(!handled || (length == ArrowTowerEntity::kStateMessageSize &&
                                   data[at + 1] == ArrowTowerEntity::kStateMessage));
                at += 1 + length;
                Check(tower->GetAimState() >= ArrowTowerEntity::kAimUnset &&
                      tower->GetAimState() <= ArrowTowerEntity::kAimDown60);
            }
        }
        else
        {
            int version = 0;
            if (fuzzsupport::TakeRecordVersion(data, size, version))
            {
                FileUtils::LoadVersionScope scope(version);
                fuzzsupport::WindowStream in(data, size);
                if (tower->LoadState(in))
                {
                    Check(tower->GetMaxHealth() == ArrowTowerEntity::kDefaultHealth);
                    Check(std::isfinite(tower->GetHealth()));
                }
            }
        }
    }
    EnemyManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
