// The pirate captain: its parameters and sounds, its look and scaling, its orders with their
// dances, its record, and its death that ends the pirate episode.
#include "Source/Game/races/PirateBoss.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/combat/SpellForbidBehaviour.h"
#include "Source/Game/creatures/PirateShipDestroyer.h"
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Pirate.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <tinyxml.h>

#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// Runs the pirate captain from its definition to its death. A repeating task only marks an order
// as pending; OnAnimationEvent later turns that mark into a dance with a sound and clears it when
// the dance ends. Skin choice, target search, straight jumps and level scaling go through the
// static helpers of Pirate, so the captain and its crew follow the same rules. Die ends the whole
// episode, reaching pirates, spawners, cannons, ship and lighthouse. The scaled flag is saved so
// that a loaded captain's max health does not grow again.
REGISTER_GAME_OBJECT(PirateBoss)

namespace
{
// The captain's own generator of order delays.
struct OrderDelayGenerator
{
    // Held for every draw and every seeding, since both change the engine's state.
    std::mutex lock;
    std::mt19937 engine{std::random_device{}()};
};

OrderDelayGenerator& OrderDelays()
{
    // Built on the first call, which the language makes safe between threads, and shared by all
    // captains.
    static OrderDelayGenerator s_generator;
    return s_generator;
}

float FactorOr(const String& text, float fallback)
{
    return text.empty() ? fallback : XmlParam::TextToFloat(text.c_str());
}
} // namespace

PirateBoss::PirateBoss(const String& kindName, World* world) : BaseMob(kindName, world) { SetTypeCode(kTypeCode); }

TiXmlElement* PirateBoss::LoadParams()
{
    TiXmlElement* definition = BaseMob::LoadParams();
    // Emptied first, so that loading again leaves no sound of an earlier definition behind.
    m_sounds.clear();
    if (const TiXmlElement* sounds = XmlParam::FindByPath(definition, "sounds"))
        for (const TiXmlElement* sound = sounds->FirstChildElement(); sound; sound = sound->NextSiblingElement())
        {
            const char* value = sound->Attribute("value");
            // The key is the hash of the element's name, the same that GetSound computes. An
            // element without a value is stored as an empty text, which reads like a missing
            // sound.
            m_sounds[HashString(String(sound->Value())).Hash()] = String(value ? value : "");
        }
    m_nightSkins.clear();
    for (const String& skin : Tokenize(std::string(GetParam("night_skins").c_str()), ','))
        if (!skin.empty())
            m_nightSkins.push_back(skin);
    m_levelupHealth = FactorOr(GetParam("levelup_healt"), kDefaultLevelupHealth);
    m_levelupDamage = FactorOr(GetParam("levelup_damage"), kDefaultLevelupDamage);
    return definition;
}

String PirateBoss::GetSound(const char* name) const
{
    const auto found = m_sounds.find(HashString(String(name)).Hash());
    return found != m_sounds.end() ? found->second : String();
}

void PirateBoss::CreateDefinitionBehaviours()
{
    BaseMob::CreateDefinitionBehaviours();
    m_tasks = new TaskBehaviour();
    // Not saved, because this method makes the behaviour and its order task anew.
    m_tasks->SetSaveable(false);
    AddComponent(m_tasks);
    ScheduleOrder();
}

void PirateBoss::ScheduleOrder()
{
    // The task needs the behaviour to exist, so this is called only after m_tasks has been created
    // and added.
    if (!m_tasks)
        return;
    // The generator is asked again at each repeat: every order comes after a new delay.
    m_tasks->GetScheduler().Schedule(
        [] { return std::chrono::seconds(DrawOrderDelay(kOrderMinSeconds, kOrderMaxSeconds)); },
        [this](tsc::TaskContext context) {
            // Only a flag is set here, so orders do not queue: one that falls due while another is
            // pending merges with it.
            GiveOrder();
            context.Repeat();
        });
}

void PirateBoss::GiveOrder() { m_orderPending = true; }

int32_t PirateBoss::DrawOrderDelay(int32_t minimum, int32_t maximum)
{
    // The standard distribution requires minimum <= maximum. Both ends are included, so 5 and 15
    // give eleven possible delays.
    if (minimum > maximum)
        throw std::invalid_argument("min > max");
    OrderDelayGenerator& generator = OrderDelays();
    std::lock_guard<std::mutex> guard(generator.lock);
    return std::uniform_int_distribution<int32_t>(minimum, maximum)(generator.engine);
}

void PirateBoss::SeedOrderDelay(uint32_t seed)
{
    OrderDelayGenerator& generator = OrderDelays();
    std::lock_guard<std::mutex> guard(generator.lock);
    generator.engine.seed(seed);
}

void PirateBoss::ApplySkinOf(bool night)
{
    // Recorded even when no skin is found below; otherwise Update would see a difference and try
    // again at every frame.
    m_nightSkin = night;
    const String skin = Pirate::SkinOf(GetSkins(), m_nightSkins, m_skinIndex, night, m_nightListReported,
                                       GetCreatureName().Text().c_str());
    if (skin.empty())
        return;
    SetSkin(skin);
    ApplySkin();
}

void PirateBoss::Start()
{
    BaseMob::Start();
    m_aggroArea = Pirate::CollectAggroArea();
    if (!GetSkins().empty())
    {
        // An index set beforehand through SetSkinIndex is kept; only -1 asks for a random one.
        if (m_skinIndex == -1)
            m_skinIndex = Random::Int(static_cast<int>(GetSkins().size()));
        ApplySkinOf(Pirate::IsNightIn(GetWorld()));
    }
    // A ship level that does not read as a number falls back to 0.
    const float level = Blackboard::GetValue(HashString(Pirate::kShipLevel)).AsFloat(0.0f);
    float maxHealth = GetMaxHealth();
    float health = GetHealth();
    float damage = GetAttack();
    // Works on the three local copies by reference, and the setters below write them back. With
    // m_scaled already true the max health is not raised by the level again, while the damage is
    // still scaled at each start.
    Pirate::ScaleByLevel(level, m_levelupHealth, m_levelupDamage, !m_scaled, maxHealth, health, damage);
    m_scaled = true;
    SetMaxHealth(maxHealth);
    SetHealth(health);
    SetAttack(damage);
}

void PirateBoss::Update(float dt)
{
    BaseMob::Update(dt);
    // Nothing may follow that has to run for a captain without a valid skin index, since the frame
    // ends here for it.
    if (m_skinIndex < 0 || m_skinIndex >= static_cast<int32_t>(GetSkins().size()))
        return;
    const bool night = Pirate::IsNightIn(GetWorld());
    if (m_nightSkin != night)
        ApplySkinOf(night);
}

void PirateBoss::OnAnimationEvent(float dt)
{
    // A pending order takes several steps: the first starts a dance, later ones wait for it to
    // finish, and the last clears the flag. The mob's own animation step is left out for all of
    // them.
    if (!m_orderPending)
    {
        BaseMob::OnAnimationEvent(dt);
        return;
    }
    const int32_t current = GetAnimationIndex();
    // Tells the first step from the later ones; without it the dance and its sound would start
    // over at each step.
    if (current != kAnimDance && current != kAnimDance1)
    {
        SetAnimation(Random::Range(kAnimDance, kAnimDance1));
        PlayCurrentAnimation(false);
        const String sound = GetSound(kOrderSound);
        if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty())
            sounds->Play(sound, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
        return;
    }
    // A missing dance counts as finished.
    const IAnimation* dance = GetCurrentAnimation();
    if (dance && !dance->IsFinished())
        return;
    // Cleared here and not at the start of the dance, so that the mob's animation step cannot
    // replace the dance midway.
    m_orderPending = false;
    SetAnimation(kAnimStop);
    if (GetCurrentAnimation())
        PlayCurrentAnimation(true);
}

IEnemyBase* PirateBoss::FindTarget() { return Pirate::FindDwarfInArea(*this, m_aggroArea); }

void PirateBoss::UpdateMovement()
{
    if (!Pirate::StartStraightJump(*this))
        BaseMob::UpdateMovement();
}

void PirateBoss::Die()
{
    // Keeps the achievement, the banner and the clean-up from running again for a captain already
    // dead.
    if (IsDead())
        return;
    StoreAchievements::SetAchievement(kAchievement);
    // The hook is optional and stays null until SetBossDeathHook is called.
    if (s_bossDeath)
        s_bossDeath(String(GetParam("beastiary_name")));
    BaseMob::Die();
    // A copy: a doomed pirate may leave the list when it goes.
    const std::vector<Pirate*> pirates = Pirate::GetAll();
    for (Pirate* pirate : pirates)
    {
        // Comes before the spawners' objects are destroyed below: a pirate may hang under one of
        // them, and once detached it ends by its own delayed death instead.
        pirate->GetTransform()->SetParent(nullptr);
        pirate->Doom();
    }
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (objects)
    {
        // Copies: the lists are the manager's.
        const std::vector<GameBehaviour*> spawners = objects->FindObjectsOfType(typeid(PirateSpawner));
        // The object carrying the spawner goes, not just the component.
        for (GameBehaviour* spawner : spawners)
            GameObject::Destroy(spawner->GetOwner());
        // The ships' guns fall silent with their captain.
        const std::vector<GameBehaviour*> cannons = objects->FindObjectsOfType(typeid(ShipCannonBehaviour));
        for (GameBehaviour* cannon : cannons)
        {
            cannon->SetEnabled(false);
            cannon->SetAwoken(true);
        }
        if (GameObject* ship = objects->FindWithTag(HashString(kShipTag)))
        {
            auto* destroyer = new PirateShipDestroyer();
            // Set before the component joins the ship; the 600 seconds count from the captain's
            // death.
            destroyer->SetCountdown(kShipLeaves);
            ship->AddComponent(destroyer);
            // The ship's own object is asked first, then its children. Only the ban component is
            // destroyed, and the object that carries it stays.
            SpellForbidBehaviour* ban = ship->GetComponent<SpellForbidBehaviour>();
            if (!ban)
                ban = ship->GetComponentInChildren<SpellForbidBehaviour>();
            if (ban)
                GameBehaviour::Destroy(ban);
        }
    }
    // A second word of the same death finds the lighthouse "off" already, which changes nothing.
    if (PirateLighthouseEntity* lighthouse = PirateLighthouseEntity::Find())
        lighthouse->TurnOff();
}

bool PirateBoss::RecordHasScaledByte(int version)
{
    // The byte is absent before kPirateBossScaled and again from kPirateBossScaledMissing up to,
    // but not including, kPirateBossScaledAgain. A wrong answer here would shift the reading of
    // the whole mob record by one byte.
    return version >= SaveVersion::kPirateBossScaled &&
           (version < SaveVersion::kPirateBossScaledMissing || version >= SaveVersion::kPirateBossScaledAgain);
}

void PirateBoss::SaveState(IByteStream& stream)
{
    // The byte stands in front of the mob's record, and LoadState has to read in the same order.
    FileUtils::WriteRaw8(stream, m_scaled ? 1 : 0);
    BaseMob::SaveState(stream);
}

bool PirateBoss::LoadState(IByteStream& stream)
{
    // For a record without the byte m_scaled keeps its value, which is false for a new captain, so
    // Start then scales the max health.
    if (RecordHasScaledByte(FileUtils::GetLoadVersion()))
    {
        uint8_t scaled = 0;
        // A stream that ends here fails the load before the mob's record is touched.
        if (!FileUtils::ReadRaw8(stream, scaled))
            return false;
        m_scaled = scaled != 0;
    }
    return BaseMob::LoadState(stream);
}
