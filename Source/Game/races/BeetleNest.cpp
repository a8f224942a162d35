// The beetle nest object (see the header).
#include "Source/Game/races/BeetleNest.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/EventBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/LightWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "Source/Game/render/Tween.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <cmath>
#include <string>

REGISTER_GAME_BEHAVIOUR(BeetleNestBehaviour)

namespace
{
// Both states are optional in the nest's config; Spawn and Die ask for them with HasState and have
// another path without them.
const HashString kSpawnState("spawn");
const HashString kDieState("die");
} // namespace

// A nest is saved from its creation until Die switches this off.
BeetleNestBehaviour::BeetleNestBehaviour() { SetSaveable(true); }

BeetleNestBehaviour::~BeetleNestBehaviour() = default;

BeetleNestBehaviour* BeetleNestBehaviour::CreateAt(const vec2i& cell)
{
    // The behaviour is made first and the object built around it, so the transform can be looked
    // up only afterwards. Without a transform the nest is still returned, but with no cell set.
    auto* nest = new BeetleNestBehaviour();
    GameObjectManager::Instance()->CreateObjectWithBehaviour(nest, String(kConfigName), true);
    if (Transform* transform = nest->GetTransform())
        transform->SetCell(cell);
    return nest;
}

void BeetleNestBehaviour::Awake()
{
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    owner->SetLayerMask(kLayerMask);
    owner->AddTag(HashString(kTag));
}

void BeetleNestBehaviour::Start()
{
    // Without an owner none of the components is made; Render, Update, Spawn, Die and StartFade
    // therefore test the pointers they use.
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    // The drop, skeleton, state machine and events are made anew at every start (a loaded nest
    // too), so none of them is saved.
    m_drop = new ResourceDropBehaviour();
    owner->AddComponent(m_drop);
    m_drop->ParseResources(GetParam(HashString("resources")));
    m_spine = new SpineBehaviour();
    owner->AddComponent(m_spine);
    m_states = new AnimationBehaviour();
    owner->AddComponent(m_states);
    m_events = new EventBehaviour();
    owner->AddComponent(m_events);

    engXml doc;
    if (ReadConfig(&doc))
    {
        const engXmlNode root = doc.GetRoot();
        if (const engXmlNode states = root.GetChild("states"); states.IsValid())
            m_states->LoadStates(states);
        // Emptied first, so that another start does not list the skins twice.
        m_skins.clear();
        if (const engXmlNode spines = root.GetChild("spines"); spines.IsValid())
            for (engXmlNode spine = spines.GetChild("spine"); spine.IsValid(); spine = spine.GetNextNamed("spine"))
            {
                // An attribute missing from the config leaves the skin's own default for that
                // field.
                Skin skin;
                std::string name;
                if (spine.GetAttribute("name", name))
                    skin.name = String(name.c_str());
                float weight = 0.0f;
                if (spine.GetAttributeFloat("weight", weight))
                    skin.weight = weight;
                m_skins.push_back(skin);
            }
    }

    // With no skins in the config no skeleton is made, even for a nest loaded with a skin name.
    if (!m_skins.empty())
    {
        // A loaded nest keeps the skin it was saved with.
        if (m_skinName.empty())
        {
            std::vector<NameWeight> weights;
            weights.reserve(m_skins.size());
            for (const Skin& skin : m_skins)
                weights.emplace_back(skin.name, skin.weight);
            m_skinName = RandomNameByWeight(weights, String());
        }
        SpineAnimator* animator = SpineAnimator::InstanceIfExists();
        // An empty name or a missing animator gives no entity. The nest then still exists and can
        // drop its resources, but Render draws nothing.
        Ref<SpineAnimationEntity> entity =
            animator && !m_skinName.empty() ? animator->CreateEntity(HashString(m_skinName), 0) : nullptr;
        if (entity)
        {
            m_spine->SetEntity(entity);
            // The state machine gets the same skeleton that the spine component draws, so a state
            // set in Spawn or Die shows on screen.
            m_states->SetSkeleton(entity.Get());
        }
    }

    // Reports the nest's cell and skin to the discover hook again and again, first after one full
    // period. The hook is fetched anew at each run, so one registered after the nest started is
    // still called.
    GetScheduler().Schedule([] { return DelayOfSeconds(kDiscoverPeriod); },
                            [this](tsc::TaskContext context) {
                                if (MonstersManager::DiscoverFn discover = MonstersManager::GetDiscoverHook())
                                    if (const Transform* transform = GetTransform())
                                        discover(transform->GetCell(), HashString(m_skinName));
                                // Stands outside the conditions above, so the task goes on even
                                // when a run found no hook or no transform.
                                context.Repeat();
                            });
}

void BeetleNestBehaviour::Render()
{
    const GameObject* owner = GetOwner();
    if (!m_spine || !m_spine->GetSpineEntity() || !owner || !Frustum::Instance()->IsRectVisible(owner->GetSizeRect()))
        return;
    IRenderWorld* world = IRenderWorld::Current();
    if (!world)
        return;
    const vec2i& cell = GetTransform()->GetCell();
    // A world that offers no light cells fails the cast and skips this test, so the nest is drawn
    // there.
    if (const auto* cells = dynamic_cast<const ILightWorld*>(world); cells && cells->IsLightCellHidden(cell.x, cell.y))
        return;
    const vec2f& position = GetTransform()->GetPosition();
    const IRenderWorld::View view = world->GetRenderView();
    const float zoom = Scale::GetZoom();
    // Position and camera offset are added in world units and then scaled together: an offset of
    // -100, a position of 150 and a zoom of 2 give 100 on screen.
    m_spine->PushDraw(
        kDrawLayer, vec2f((view.cameraOffset.x + position.x) * zoom, (view.cameraOffset.y + position.y) * zoom), zoom);
}

void BeetleNestBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    // The "spawn" compared below is an event raised by the skeleton's animation, not the state of
    // the same name. It marks the moment in the animation at which the waiting callback runs.
    SpineAnimationEntity* entity = m_spine ? m_spine->GetSpineEntity() : nullptr;
    if (!entity || entity->GetCurrentEvent() != "spawn")
        return;
    // Cleared before the callback, or the next frame would find the same event and run a newly set
    // callback too early.
    entity->ClearCurrentEvent();
    RunSpawned();
}

void BeetleNestBehaviour::RunSpawned()
{
    if (!onSpawned)
        return;
    // Emptied before the call, so that a callback that asks for the next spawn keeps its slot.
    std::function<void()> callback = std::move(onSpawned);
    // A moved-from std::function has an unspecified content, so the slot is emptied explicitly;
    // otherwise the test above could find the old callback again.
    onSpawned = nullptr;
    callback();
}

void BeetleNestBehaviour::SaveState(IByteStream& stream)
{
    // The base record comes first and the skin name after it; LoadState has to read them in the
    // same order.
    GameBehaviour::SaveState(stream);
    FileUtils::WriteString(stream, std::string(m_skinName.c_str()));
}

bool BeetleNestBehaviour::LoadState(IByteStream& stream)
{
    if (!GameBehaviour::LoadState(stream))
        return false;
    std::string name;
    if (!FileUtils::ReadString(stream, name))
        return false;
    // Assigned after both reads have succeeded. The name must be in place before Start runs, since
    // Start draws a random skin when it is empty.
    m_skinName = String(name.c_str());
    return true;
}

void BeetleNestBehaviour::Spawn()
{
    // With a spawn state the callback waits until Update sees the animation's "spawn" event;
    // without one it runs at once, inside this call. Set onSpawned before calling, as the second
    // path doesn't wait for it.
    if (m_states && m_states->HasState(kSpawnState))
    {
        m_states->SetState(kSpawnState);
        return;
    }
    RunSpawned();
}

float BeetleNestBehaviour::FadeEasing(float t, float from, float to)
{
    // An exponential curve that stays near the start and drops at the end. For a fade from 1 to 0
    // the alpha is about 0.97 at t = 0.5, 0.5 at t = 0.9 and 0 at t = 1. At t = 0 it is 0.999, not
    // exactly 1.
    return std::pow(2.0f, (t - 1.0f) * 10.0f) * (to - from) + from;
}

void BeetleNestBehaviour::Die()
{
    // No state machine means Start did not set the nest up, so there is nothing to drop or fade
    // and the object goes at once.
    if (!m_states)
    {
        GameObject::Destroy(GetOwner());
        return;
    }
    // From here on the object stays merely for its animation and fade. A game saved in that time
    // leaves the nest out, so a load does not bring it back after its resources have dropped.
    SetSaveable(false);
    if (m_drop)
        m_drop->DropResources();
    if (m_states->HasState(kDieState))
    {
        m_states->SetState(kDieState);
        // The delay leaves the die animation time on screen before the fade; the nest without such
        // a state starts fading immediately.
        StartFade(kDieFadeDelay, kDieFadeSeconds);
    }
    else
        StartFade(0.0f, kPlainFadeSeconds);
}

void BeetleNestBehaviour::StartFade(float delay, float duration)
{
    if (!m_events)
        return;
    // Copied into locals so that the callbacks capture the spine and the owner themselves and do
    // not reach them through the nest.
    SpineBehaviour* spine = m_spine;
    GameObject* owner = GetOwner();
    m_events->AddEvent(new Tween<float>(
        1.0f, 0.0f, delay, duration,
        [spine](float alpha) {
            if (spine)
            {
                // The current colour is read at every step and just its alpha replaced, so a tint
                // set by other code during the fade is kept.
                SpineBehaviour::Colour colour = spine->GetColour();
                colour[3] = alpha;
                spine->SetColor(colour);
            }
        },
        [owner]() {
            // The end of the fade is what removes the object, so Die returns while the nest still
            // exists.
            GameObject::Destroy(owner);
            return false;
        },
        &BeetleNestBehaviour::FadeEasing));
}

// Adds a sleeping hive record and makes no nest object; the queens appear when the registry wakes
// the hive. The cell survives the trip through floats, since AddHive rounds to the nearest cell:
// 12 becomes 12.0 and then floor(12.5) = 12.
bool BeetleNest::Create(const vec2i& cell, bool queen)
{
    // The generator's beetle rooms become hives of the beetle biome, the main room's the main hive.
    BeetleHiveRegistry::AddHive(vec2f(static_cast<float>(cell.x), static_cast<float>(cell.y)), queen);
    return true;
}
