// The beetle egg: its growth states, the hatch of its child, its break and its fade.
#include "Source/Game/races/BeetleEgg.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/BeetleChild.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/FileUtils.h"
#include "core/Random.h"

#include <algorithm>

REGISTER_GAME_OBJECT(BeetleEgg)

namespace
{
const HashString& EggHatchState()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // files are set up.
    static const HashString s_hatch(BeetleEgg::kHatchState);
    return s_hatch;
}
} // namespace

BeetleEgg::BeetleEgg()
{
    SetHealth(kDefaultHealth);
    SetMaxHealth(kDefaultHealth);
}

// Covers eggs that go without crashing; the hive must not keep a pointer to a deleted egg.
BeetleEgg::~BeetleEgg() { LeaveHive(); }

void BeetleEgg::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    EnergyUI::Init(kHeartImage);
    const float health = GetParam(HashString("healt"), kDefaultHealth);
    SetHealth(health);
    // Both values are set, so the egg starts at full health.
    SetMaxHealth(health);
    if (item)
        AddStates(item->states);
}

void BeetleEgg::SetColourValues(const std::array<int32_t, 4>& rgba)
{
    SetColor(Color4i{rgba[0], rgba[1], rgba[2], rgba[3]});
}

std::array<int32_t, 4> BeetleEgg::GetColourValues() const
{
    const Color4i* colour = GetColor();
    // Values outside a byte's range are cut off: 300 reads as 255 and -5 as 0.
    return {std::clamp(colour->r, 0, 255), std::clamp(colour->g, 0, 255), std::clamp(colour->b, 0, 255),
            std::clamp(colour->a, 0, 255)};
}

bool BeetleEgg::Draw(const vec2f& offset)
{
    const Color4i* colour = GetColor();
    // Turns 0 to 255 into 0 to 1, so 255 gives 1.0 and 51 gives 0.2. Done on each draw, so a
    // change of colour shows at once.
    SetColour({static_cast<float>(colour->r) / 255.0f, static_cast<float>(colour->g) / 255.0f,
               static_cast<float>(colour->b) / 255.0f, static_cast<float>(colour->a) / 255.0f});
    return BattleEntity::Draw(offset);
}

void BeetleEgg::Update(float dt)
{
    // The animations advance first, so one that ends in this frame is seen as finished below.
    UpdateAnimations(dt);
    BattleEntity::Update(dt);
    if (GetFlag() != 0)
        return;
    if (IsState(EggHatchState()) && !m_done)
    {
        // Without an animation there is nothing to wait for.
        const IAnimation* animation = GetStateAnimation();
        if (!animation || animation->IsFinished())
        {
            // Set before Hatch, so the egg tries only once; if Hatch gives up, it is not repeated.
            m_done = true;
            Hatch();
        }
    }
    if (IsEmptied())
        MarkRemoved();
    SyncAnimationState();
}

void BeetleEgg::Hatch()
{
    BeetleHive* hive = BeetleHiveRegistry::FindHive(m_hiveId);
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!hive || !registry)
        return;
    // A lost warrior decides the kind at once; otherwise the odds are rolled. The mark is only
    // read here, not cleared.
    const char* kind = hive->warriorLost || Random::Float() <= kWarriorOdds ? kWarriorKind : kWorkerKind;
    const uint64_t hiveId = m_hiveId;
    auto* child = dynamic_cast<BeetleChild*>(registry->CreateCreature(String(kind), GetCellPos(), true, nullptr));
    if (!child)
        return;
    // The child finds its hive through this id alone; without it Die and the raids would have no
    // hive to work with.
    child->SetHiveId(hiveId);
    // Making the child may have added hives' records elsewhere; look the hive up again.
    if (BeetleHive* again = BeetleHiveRegistry::FindHive(hiveId))
        again->children.push_back(child);
}

void BeetleEgg::SetState(const HashString& name)
{
    StateEntity::SetState(name);
    // Hatching and crashing both pass through here, so both end in the same fade from 255 to 0
    // after the delay.
    if (name.Hash() == EggHatchState().Hash())
        AddAnimation(new AniFade(255.0f, 0.0f, kFadeSeconds), kFadeDelay, false);
}

void BeetleEgg::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message != String("state"))
        return;
    SetState(HashString(value.ToString(String(), ',')));
}

bool BeetleEgg::OnCrash()
{
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    if (!m_done)
    {
        // Marked done before the hatch state is set: the egg plays the same animation and fade,
        // but Update then makes no child.
        m_done = true;
        SetState(EggHatchState());
        LeaveHive();
    }
    return false;
}

void BeetleEgg::LeaveHive()
{
    if (BeetleHive* hive = BeetleHiveRegistry::FindHive(m_hiveId))
        hive->RemoveEgg(this);
}

IAnimation* BeetleEgg::GetStateAnimation()
{
    // The skeleton goes first, then the frame animation. The result may be null, which Update
    // takes as already finished.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String BeetleEgg::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    // An item parameter named like the state can give another animation name; if it is empty or
    // there is no item, the state's own text is used.
    return named.empty() ? state.Text() : named;
}

void BeetleEgg::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw64(stream, m_hiveId);
    // The done mark is saved so that an egg loaded after its hatch does not hatch again.
    FileUtils::WriteRaw8(stream, m_done ? 1 : 0);
    BattleEntity::SaveState(stream);
}

bool BeetleEgg::LoadState(IByteStream& stream)
{
    uint64_t id = 0;
    uint8_t done = 0;
    if (!FileUtils::ReadId64(stream, id) || !FileUtils::ReadRaw8(stream, done))
        return false;
    // Id and mark are stored only when both reads succeed, in the order in which SaveState wrote
    // them.
    m_hiveId = id;
    m_done = done != 0;
    return BattleEntity::LoadState(stream);
}
