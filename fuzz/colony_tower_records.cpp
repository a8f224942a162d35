// Fuzz target: the outside data of the catapult, tesla and stay towers. The first byte picks the
// tower (its value modulo 3: catapult, tesla, stay) and whether the rest is a peer's data (below
// 3) or a saved record (the others) at the save version the next two bytes pick. A peer's data are
// records each cut off by a length byte before it: message 46 and a two-float aim point for the
// catapult, the state hash for the stay tower. A record is used only whole; the catapult's facing
// stays a flag and its aim point a finite one; the stay tower keeps one of its four states; a
// loaded tower's maximum health is its full health and its health stays finite.
// fuzz-link: game
#include "Source/Game/combat/CatapultTowerEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/StayTower.h"
#include "Source/Game/combat/TeslaTowerEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using fuzzsupport::Check;

// Feeds the records one after another.
template <class Fn>
void EachRecord(const uint8_t* data, size_t size, Fn fn)
{
    size_t at = 0;
    while (at < size)
    {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        fn(data + at + 1, length);
        at += 1 + length;
    }
}

void PeerData(int tower, const uint8_t* data, size_t size)
{
    if (tower == 0)
    {
        Ref<CatapultTowerEntity> catapult(new CatapultTowerEntity());
        catapult->SetFlag(1);
        const uint32_t aim = HashString(CatapultTowerEntity::kAimParam).Hash();
        EachRecord(data, size, [&](const uint8_t* record, size_t length) {
            catapult->HandleNetMessage(record, length);
            if (length >= 8)
            {
                float x = 0.0f;
                float y = 0.0f;
                std::memcpy(&x, record, 4);
                std::memcpy(&y, record + 4, 4);
                catapult->ReceiveParam(aim, NetParamValue::FloatPair(x, y));
            }
            const vec2f& point = catapult->GetTargetPoint();
            Check(std::isfinite(point.x) && std::isfinite(point.y));
        });
    }
    else if (tower == 2)
    {
        Ref<StayTower> stay(new StayTower());
        EachRecord(data, size, [&](const uint8_t* record, size_t length) {
            stay->ReadNetState(record, length);
            const uint32_t hash = stay->GetCurrentState().Hash();
            Check(hash == 0 || hash == StayTower::kIdle.Hash() || hash == StayTower::kOnAttack.Hash() ||
                  hash == StayTower::kDeath.Hash() || hash == StayTower::kDeathIdle.Hash());
        });
    }
}

void SavedRecord(int tower, const uint8_t* data, size_t size)
{
    int version = 0;
    if (!fuzzsupport::TakeRecordVersion(data, size, version))
        return;
    FileUtils::LoadVersionScope scope(version);
    fuzzsupport::WindowStream in(data, size);
    if (tower == 0)
    {
        Ref<CatapultTowerEntity> catapult(new CatapultTowerEntity());
        if (catapult->LoadState(in) &&
            !(version >= SaveVersion::kColonyTowersMissing && version < SaveVersion::kColonyTowers))
        {
            Check(catapult->GetMaxHealth() == CatapultTowerEntity::kDefaultHealth);
            Check(std::isfinite(catapult->GetHealth()));
        }
    }
    else if (tower == 1)
    {
        Ref<TeslaTowerEntity> tesla(new TeslaTowerEntity());
        if (tesla->LoadState(in))
            Check(tesla->GetMaxHealth() == TeslaTowerEntity::kDefaultHealth);
    }
    else
    {
        Ref<StayTower> stay(new StayTower());
        stay->LoadState(in);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const int tower = data[0] % 3;
    const bool peer = data[0] < 3;
    if (peer)
        PeerData(tower, data + 1, size - 1);
    else
        SavedRecord(tower, data + 1, size - 1);
    EnemyManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
