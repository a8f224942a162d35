// The trap's snaps, re-arming, fading and record.
#include "Source/Game/combat/TrapEntity.h"

#include "Source/Game/combat/DefenceRecordVersions.h"
#include "Source/Game/combat/IDefenceHost.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"
#include "framework/engDraw.h"

#include <cmath>

// Runs a placed trap as a cycle around one countdown. While it equals kArmed, Update calls Watch,
// which looks for a victim in the trap's cell; a snap there adds a use and starts the countdown.
// When that runs out, Update either arms the trap again with its resting animation or, with the
// uses spent, starts the fade and the removal.
REGISTER_GAME_OBJECT(TrapEntity)

TrapEntity::~TrapEntity() = default;

float TrapEntity::GetUseLimit() const
{
    const Item* item = GetItem();
    return item ? item->properties.GetFloat(Prop_count, 1.0f, 1.0f) : 1.0f;
}

void TrapEntity::Update(float dt)
{
    UpdateAnimations(dt);
    // The tweens run before this test, so a trap marked as removed still plays its fade but can no
    // longer snap.
    if (IsRemoveMarked())
        return;
    ItemEntity::Update(dt);
    if (GetFlag() != 0)
        return;
    // The exact float comparison holds because between frames the countdown is either kArmed
    // itself or above zero: a value that reaches zero or less is replaced in the same frame.
    if (m_rearmCountdown != kArmed)
    {
        m_rearmCountdown -= dt;
        if (m_rearmCountdown > 0.0f)
            return;
        m_rearmCountdown = kArmed;
        if (static_cast<float>(m_useCount) < GetUseLimit())
        {
            const Item* item = GetItem();
            if (SpineAniWrapper* skeleton = GetSkeleton(); skeleton && item)
            {
                skeleton->SetAnimationName(item->spineAni);
                skeleton->Play(true);
            }
        }
        else
        {
            // Used up: it fades and goes.
            auto* fade = new AniFadeOut(kFadeTime);
            fade->SetDelay(kFadeDelay);
            AddAnimation(fade);
            // The 1.4 seconds cover the 0.4 delay plus the 1.0 fade, so the trap stays until it
            // has faded.
            SetRemovalDelay(kRemovalTime);
            MarkRemoved();
        }
        return;
    }
    Watch();
}

void TrapEntity::Watch()
{
    const Item* item = GetItem();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!item || !tree)
        return;
    const std::vector<int32_t>& kinds = item->properties.FindValue(Prop_creature).kinds;
    const float x = GetTransform()->GetPosition().x;
    // The list is shared by all traps, so the previous answer must go first.
    s_found.clear();
    tree->QueryCell(GetCellPos(), s_found, ~0u);
    for (QuadTrees::IQuadTreePoint* point : s_found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        auto* victim = dynamic_cast<IEnemyBase*>(transform ? transform->GetOwner() : nullptr);
        if (!victim || !victim->IsAlive() || std::fabs(victim->GetPosition().x - x) >= kReach ||
            !victim->IsAnyTypeInList(kinds))
            continue;
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(item->properties.GetString(Prop_sound_action), GetTransform()->GetPosition(),
                         vec2f(0.0f, 0.0f));
        // The sign of "healt" is dropped, so -20 and 20 both deal 20.
        const float damage = std::fabs(item->properties.GetFloat(Prop_healt, victim->GetMaxHealth(), 0.0f));
        victim->ApplyDamage(nullptr, damage, 0);
        if (IDefenceHost* host = IDefenceHost::Get(); host && GameSession::IsBiome())
            host->AddMatchStatistic(kStatDamage, damage);
        if (SpineAniWrapper* skeleton = GetSkeleton())
        {
            skeleton->SetAnimationName(item->GetParam(HashString("attack")));
            skeleton->Play(false);
        }
        ++m_useCount;
        m_rearmCountdown = kRearmTime;
        return;
    }
}

void TrapEntity::DrawImage(float dx, float dy, int32_t index)
{
    // The drawing colour times the colour of the fade.
    engDraw::Instance()->SetColor(Color4i::MultiplyByDrawColor(*GetColor()));
    ItemEntity::DrawImage(dx, dy, index);
}

void TrapEntity::SaveState(IByteStream& stream)
{
    // The count goes ahead of the base record, and LoadState must read in the same order.
    RecordIo::Writer(stream).Int(m_useCount);
    ItemEntity::SaveState(stream);
}

bool TrapEntity::LoadState(IByteStream& stream)
{
    if (!RecordIo::Reader(stream).Int(m_useCount, SaveVersion::kTrapUseCount).Ok())
        return false;
    m_rearmCountdown = kArmed;
    return ItemEntity::LoadState(stream);
}
