// The scorpion temple's runes, lights, torches and its call of the sphinx.
#include "Source/Game/creatures/ScorpioTempleBehaviour.h"

#include "Source/Game/creatures/ScorpioSphinxSpawner.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

// Runs the temple's puzzle as a check repeated each second that compares the front and back block
// of six cells. Start lays out the runes, makes one light per cell, schedules the check and binds
// the animation; CheckRunes then drives lights, cell variants, torches and, with all six matched,
// the tutorial and CallBoss. The lights and the cells share the order of RuneCells, which ties a
// light to its cell by index alone. Three bytes keep one-time steps from running twice; two of
// them are saved, so a loaded record has to be in place before Start.
REGISTER_GAME_BEHAVIOUR(ScorpioTempleBehaviour)

namespace
{
const HashString kOn("on");
const HashString kOff("off");

// The world is handed over before the child is attached and placed. The caller gets a plain
// pointer; the members that keep such a child hold it through a SafeRef.
GameObject* MakeChild(GameObject& parent, const vec2f& position)
{
    auto* child = new GameObject(true, false);
    child->SetWorld(parent.GetWorld());
    parent.GetTransform()->AddChild(child->GetTransform());
    child->GetTransform()->SetPosition(position);
    return child;
}
} // namespace

ScorpioTempleBehaviour::Services& ScorpioTempleBehaviour::GetServices()
{
    static Services services;
    return services;
}

// For a temple at (10, 50) this gives (9, 49), (9, 48), (9, 47), then (11, 49), (11, 48), (11,
// 47). Changing the order would pair the lights with the wrong cells.
std::array<CellPos, 6> ScorpioTempleBehaviour::RuneCells(const CellPos& t)
{
    return {CellPos{t.x - 1, t.y - 1}, CellPos{t.x - 1, t.y - 2}, CellPos{t.x - 1, t.y - 3},
            CellPos{t.x + 1, t.y - 1}, CellPos{t.x + 1, t.y - 2}, CellPos{t.x + 1, t.y - 3}};
}

// An entry may be null, a case CheckRunes tests for as well.
std::vector<GameObject*> ScorpioTempleBehaviour::GetLights() const
{
    std::vector<GameObject*> out;
    for (const auto& light : m_lights)
        out.push_back(light->Get());
    return out;
}

// The entity can be the owner itself or one of its behaviours; the owner is tried first.
ItemEntity* ScorpioTempleBehaviour::FindEntity() const
{
    GameObject* owner = GetOwner();
    if (!owner)
        return nullptr;
    if (auto* entity = dynamic_cast<ItemEntity*>(owner))
        return entity;
    for (GameBehaviour* behaviour : owner->GetBehaviours())
        if (auto* entity = dynamic_cast<ItemEntity*>(behaviour))
            return entity;
    return nullptr;
}

// Turns the names in "runes" into block ids, skipping unknown or disabled resources and those
// without a block type. Each wall rune is drawn independently, so several cells can share one.
void ScorpioTempleBehaviour::LayOutRunes(World& world, const CellPos& temple)
{
    std::vector<int32_t> runes;
    std::vector<String> names;
    GetParam(HashString("runes")).Split(',', names);
    for (const String& name : names)
    {
        const VoduvResource* resource = VoduvResource::FindByName(HashString(name));
        if (resource && resource->enabled != 0 && resource->GetBlockType())
            runes.push_back(resource->GetBlockType()->id);
    }
    if (runes.empty())
        return;
    const auto count = static_cast<int>(runes.size());
    auto draw = [&] { return runes[static_cast<size_t>(Random::Int(count))]; };
    for (const CellPos& cell : RuneCells(temple))
    {
        const int32_t wall = draw();
        world.SetBackBlock(cell.x, cell.y, wall);
        world.SetCellFlags(cell.x, cell.y, kRuneCellFlag);
        world.ClearCellFlags(cell.x, cell.y, kMatchedFlag);
        // -1 stands for no front rune, and stays in about one cell of five.
        int32_t front = -1;
        if (Random::Float() > kEmptyFrontChance)
        {
            // With a single rune a differing front cannot be drawn, so a filled cell starts out
            // matched.
            if (count == 1)
                front = runes[0];
            else
            {
                // Drawn again while it equals the wall rune, as many times as there are runes,
                // then once more whatever it gives.
                bool differs = false;
                // A filled cell can still start matched. With two distinct, equally likely runes
                // that takes three equal draws in a row, 1/2 * 1/2 * 1/2 = 1/8; with three runes
                // it takes four, 1/81.
                for (int i = 0; i < count && !differs; ++i)
                {
                    front = draw();
                    differs = front != wall;
                }
                if (!differs)
                    front = draw();
            }
        }
        world.SetFrontBlock(cell.x, cell.y, front, false);
        // Set even where front and wall happen to be equal; the first CheckRunes puts that right.
        world.SetCellVariant(cell.x, cell.y, kVariantUnmatched);
        world.UpdateNeighbourMasks(cell.x, cell.y);
    }
}

void ScorpioTempleBehaviour::Start()
{
    GameObject* owner = GetOwner();
    World* world = owner ? owner->GetWorld() : nullptr;
    if (!owner || !world)
        return;
    const vec2i& at = owner->GetTransform()->GetCell();
    const CellPos temple{at.x, at.y};
    // The byte is saved, so a loaded temple keeps the runes as the player left them instead of
    // drawing new ones.
    if (m_runesPlaced == 0)
    {
        m_runesPlaced = 1;
        LayOutRunes(*world, temple);
    }
    const float size = static_cast<float>(world->GetCellSize());
    m_lights.clear();
    // The lights are not part of the record and are made anew at each Start, in the centres of
    // their cells: with 60-unit cells, column 9 gives x = 570.
    for (const CellPos& cell : RuneCells(temple))
    {
        GameObject* light = MakeChild(
            *owner, vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size));
        light->AddComponent(new DynamicLightBehaviour());
        m_lights.push_back(std::make_unique<SafeRef<GameObject>>(light));
    }
    // The first check comes one period after Start, and Repeat keeps it going until the tasks are
    // cancelled.
    GetScheduler().Schedule([] { return DelayOfSeconds(kCheckPeriod); },
                            [this](tsc::TaskContext context) {
                                CheckRunes();
                                context.Repeat();
                            });
    ItemEntity* entity = FindEntity();
    // Without an entity, its media or a readable configuration m_animation stays null, and
    // CheckRunes then never lights the torches.
    if (entity && entity->PrecacheMedia())
    {
        engXml doc;
        if (ReadConfig(&doc))
        {
            m_animation = owner->GetComponent<AnimationBehaviour>();
            if (!m_animation)
            {
                m_animation = new AnimationBehaviour();
                owner->AddComponent(m_animation);
            }
            SpineAniWrapper* skeleton = entity->GetSkeleton();
            m_animation->SetSkeleton(skeleton ? skeleton->GetInstance() : nullptr);
            engXmlNode root = doc.GetRoot();
            engXmlNode states = root.GetChild("states");
            if (states.IsValid())
                m_animation->LoadStates(states);
        }
    }
    // Comes after LoadStates, so that "off" is already known to the animation.
    if (m_animation)
        m_animation->SetState(kOff);
    // Centred on the height of the topmost rune cells.
    world->RevealCells(CellPos{temple.x, temple.y - 3}, kRevealRadius);
}

void ScorpioTempleBehaviour::CheckRunes()
{
    GameObject* owner = GetOwner();
    World* world = owner ? owner->GetWorld() : nullptr;
    if (!owner || !world)
        return;
    const vec2i& at = owner->GetTransform()->GetCell();
    const std::array<CellPos, 6> cells = RuneCells(CellPos{at.x, at.y});
    int matches = 0;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const CellPos& cell = cells[i];
        const bool match = world->GetFrontBlockIndex(cell.x, cell.y) == world->GetBackBlockIndex(cell.x, cell.y);
        // Start may have returned before making lights, and a light may be gone, so both index and
        // pointer are tested.
        if (i < m_lights.size())
            if (GameObject* light = m_lights[i]->Get())
                light->SetActive(match);
        if (match)
        {
            ++matches;
            world->AssignCellFlags(cell.x, cell.y, kRuneCellFlag | kMatchedFlag);
            world->SetCellVariant(cell.x, cell.y, kVariantMatched);
        }
        else
        {
            world->ClearCellFlags(cell.x, cell.y, kMatchedFlag);
            world->SetCellVariant(cell.x, cell.y, kVariantUnmatched);
        }
    }
    // Nothing here goes back to "off": once lit, the temple and its torches stay on even if the
    // runes are changed again.
    if (matches > 0 && m_animation)
    {
        m_animation->SetState(kOn);
        // The holder doubles as the mark that the torches exist, so they are built once, one for
        // each name in "torch_bones".
        if (!m_torchHolder.Get())
        {
            GameObject* holder = MakeChild(*owner, owner->GetTransform()->GetPosition());
            m_torchHolder.Set(holder);
            ItemEntity* entity = FindEntity();
            SpineAniWrapper* skeleton = entity ? entity->GetSkeleton() : nullptr;
            const Config* config = Config::InstanceIfExists();
            // Half a block; the fallback of 30 corresponds to a block size of 60.
            const float half = config ? static_cast<float>(config->blocksize) * 0.5f : 30.0f;
            std::vector<String> bones;
            GetParam(HashString("torch_bones")).Split(',', bones);
            for (const String& bone : bones)
            {
                GameObject* torch = MakeChild(*holder, holder->GetTransform()->GetPosition());
                torch->AddComponent(
                    new BoneAttachBehaviour(skeleton ? skeleton->GetInstance() : nullptr, bone, vec2f(0.0f, half)));
                auto* effect = new EffectPlayBehaviour();
                effect->GetParams().Get(HashString("effect")) = GetParam(HashString("torch_effect"));
                effect->GetParams().Get(HashString("loop")) = String("true");
                torch->AddComponent(effect);
            }
        }
    }
    if (m_bossCalled != 0 || matches < static_cast<int>(cells.size()))
        return;
    const Services& services = GetServices();
    // The first check with six matches shows the tutorial and starts the wait; later checks take
    // the other branch and ask whether it is done. If all match at second 12, the boss comes at
    // about second 72, or earlier at the first check that finds the tutorial finished. The wait
    // does not look at the runes again.
    if (m_tutorialShown == 0)
    {
        m_tutorialShown = 1;
        if (services.showTutorial)
            services.showTutorial(kTutorial);
        GetScheduler().Schedule([] { return DelayOfSeconds(kTutorialWait); },
                                [this](tsc::TaskContext) {
                                    if (const Services& hooks = GetServices(); hooks.closeTutorial)
                                        hooks.closeTutorial(kTutorial);
                                    CallBoss();
                                });
    }
    else if (services.isTutorialDone && services.isTutorialDone(kTutorial))
    {
        // The 60 s wait goes; the running check repeats itself after this call.
        GetScheduler().CancelAll();
        CallBoss();
    }
}

// Both the wait and the check lead here, hence the second test of m_bossCalled.
void ScorpioTempleBehaviour::CallBoss()
{
    if (m_bossCalled != 0)
        return;
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    ScorpioSphinxSpawner* spawner = manager ? manager->FindObjectOfType<ScorpioSphinxSpawner>() : nullptr;
    // The byte stays 0 without a spawner, so a later call can try again.
    if (!spawner)
        return;
    m_bossCalled = 1;
    spawner->Spawn();
}

// The tutorial byte is left out, so after loading the tutorial can show again while the boss is
// not yet called.
void ScorpioTempleBehaviour::SaveState(IByteStream& stream)
{
    bool placed = m_runesPlaced != 0, called = m_bossCalled != 0;
    RecordIo::Writer(stream).Flag(placed).Flag(called);
}

bool ScorpioTempleBehaviour::LoadState(IByteStream& stream)
{
    // Both flags are read, in the order they were written, before a member changes; a failed read
    // leaves the temple as it was.
    bool placed = false, called = false;
    if (!RecordIo::Reader(stream).Flag(placed).Flag(called).Ok())
        return false;
    m_runesPlaced = placed ? 1 : 0;
    m_bossCalled = called ? 1 : 0;
    return true;
}
