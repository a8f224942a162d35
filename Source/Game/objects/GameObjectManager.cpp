// The object manager's passes, removal, registries, finds, quadtree and pointer events.
#include "Source/Game/objects/GameObjectManager.h"

#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/ExecutionOrder.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/qoArray.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Awoken, started, not destroyed and active: the objects that take steps.
bool Steps(const GameObject* object)
{
    return object->IsAwoken() && object->IsStarted() && !object->IsDestroyed() && object->IsActiveInHierarchy();
}

// The step hooks a class gives its own body, one bit for each pass (fixed step, update, late
// update). GCC hands out the function a virtual call would reach through a member pointer bound to
// the object; a hook that is still the base class's is not the class's own. Elsewhere every hook
// counts as the class's own, which only costs calls that do nothing.
constexpr uint8_t kAllHooks = 7;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// Bit n stands for the pass whose StepPass value is n, so BuildStepCalls can test a hook with 1u
// << pass. A class that overrides Update and LateUpdate but not FixedUpdate gives 2 | 4 = 6.
uint8_t OwnHooks(GameBehaviour& behaviour)
{
    using Hook = void (*)(GameBehaviour*, float);
    return ((Hook)(behaviour.*(&GameBehaviour::FixedUpdate)) != (Hook)(&GameBehaviour::FixedUpdate) ? 1 : 0) |
           ((Hook)(behaviour.*(&GameBehaviour::Update)) != (Hook)(&GameBehaviour::Update) ? 2 : 0) |
           ((Hook)(behaviour.*(&GameBehaviour::LateUpdate)) != (Hook)(&GameBehaviour::LateUpdate) ? 4 : 0);
}
uint8_t OwnHooks(GameObject& object)
{
    using Hook = void (*)(GameObject*, float);
    return ((Hook)(object.*(&GameObject::FixedUpdate)) != (Hook)(&GameObject::FixedUpdate) ? 1 : 0) |
           ((Hook)(object.*(&GameObject::Update)) != (Hook)(&GameObject::Update) ? 2 : 0) |
           ((Hook)(object.*(&GameObject::LateUpdate)) != (Hook)(&GameObject::LateUpdate) ? 4 : 0);
}
#pragma GCC diagnostic pop
#else
// Without the member pointer extension every behaviour reports 7 and gets an entry in each pass
// list its object takes part in.
uint8_t OwnHooks(GameBehaviour&) { return kAllHooks; }
// Only a plain GameObject is known to have the base hooks. Any derived class is called through its
// own hooks, which is right whether or not it overrides them.
uint8_t OwnHooks(GameObject& object) { return typeid(object) == typeid(GameObject) ? 0 : kAllHooks; }
#endif

// An object whose update has no behaviour to wake, start or drop: its update only calls the
// enabled behaviours' Update.
bool Settled(const GameObject& object)
{
    // A disabled behaviour that was never awoken or started does not count against the object, but
    // one waiting to be dropped does even when disabled. An object without behaviours is settled.
    for (const GameBehaviour* behaviour : object.GetBehaviours())
        if (behaviour->IsDestroyPending() ||
            (behaviour->IsEnabled() && (!behaviour->IsAwoken() || !behaviour->IsStarted())))
            return false;
    return true;
}
} // namespace

GameObjectManager::GameObjectManager()
{
    // The tree starts with empty bounds because no world size is known yet; FlushPending builds it
    // again in place once a world reports one.
    m_quadTree.emplace(BBox(), kQuadTreeDepth, nullptr, kQuadTreeLeafSide);
    ScheduleSecondTick();
}

GameObjectManager::~GameObjectManager()
{
    ForgetInstance();
    // The loop holds iterators into m_objects, so nothing an object's destructor does may change
    // this list.
    for (GameObject* object : m_objects)
        if (object->IsUpdatable() && !object->IsExternallyOwned())
            delete object;
}

void GameObjectManager::ScheduleSecondTick()
{
    // The task asks for its own repetition at the end of each run, so one call from the
    // constructor keeps it going for the manager's life.
    m_scheduler.Schedule([] { return std::chrono::seconds(1); },
                         [this](tsc::TaskContext context) {
                             m_quadTree->Relocate();
                             // The finished count is handed over before the counter goes back to
                             // zero, so GetStepsLastSecond gives a whole period's steps and never
                             // a partial count.
                             m_stepsLastSecond = m_stepsThisSecond;
                             m_stepsThisSecond = 0;
                             context.Repeat();
                         });
}

// Runs inside the GameObject constructor, where typeid still names the base class and not the
// class being made. Everything that depends on the class therefore waits in m_pending for
// FlushPending.
void GameObjectManager::AddObject(GameObject* object)
{
    m_pending.push_back(object);
    m_objects.push_back(object);
    m_resort = true;
    RequestLifecyclePasses();
}

void GameObjectManager::FlushPending()
{
    // The loop holds iterators into m_pending, so nothing called in it may construct a game
    // object: AddObject would append to the same vector.
    for (GameObject* object : m_pending)
    {
        const std::type_info& type = typeid(*object);
        const int32_t index = ExecutionOrder::Instance()->IndexOf(type);
        // A class without a place in the execution order gives a negative index, and the object
        // then keeps the index it already has.
        if (index >= 0)
            object->SetExecutionIndex(index);
        // RemoveObject looks the object up under this remembered key. Asking typeid again could
        // give another answer once destruction has begun, as a base destructor sees only the base
        // class.
        object->m_typeKey = &type;
        m_objectsByType[std::type_index(type)].push_back(object);
        // An object that handles the pointer itself joins its own handler list, so OnMouse needs
        // to look in one place only.
        if (auto* handler = dynamic_cast<IMouseHandler*>(object))
            object->GetMouseHandlers().push_back(handler);
        // The world is looked up only until the bounds are set. A missing world or one of zero
        // size leaves the tree unbounded, and the next pending object tries again.
        const IGameWorld* world = m_quadTreeBounded ? nullptr : IGameWorld::Of(CurrentWorld);
        if (world && world->GetWidth() > 0 && world->GetHeight() > 0)
        {
            const float cell = static_cast<float>(world->GetCellSize());
            // With a cell size of 10 and a world of 100 by 50 cells, the margin of 10 cells gives
            // a size of 10 * 110 = 1100 by 10 * 60 = 600.
            const vec2f size(cell * static_cast<float>(world->GetWidth() + kQuadTreeMarginCells),
                             cell * static_cast<float>(world->GetHeight() + kQuadTreeMarginCells));
            // The tree is still empty: nothing is stored while its bounds are empty.
            m_quadTree.emplace(BBox::FromCornerSize(vec2f(kQuadTreeCorner, kQuadTreeCorner), size), kQuadTreeDepth,
                               nullptr, kQuadTreeLeafSide);
            m_quadTreeBounded = true;
        }
        m_quadTree->Insert(object->GetTransform());
        // The same two steps end a late update. Doing them here gives a new object a current size
        // and matrix before its first pass.
        object->SyncSizeToTransform();
        object->GetTransform()->UpdateMatrix();
    }
    m_pending.clear();
    if (m_resort)
    {
        // The sort moves objects to other indices, and the step call lists store those indices, so
        // the change must be noted or a pass would go on from the wrong place.
        m_resort = false;
        SortObjects();
        NoteSceneChange();
    }
}

void GameObjectManager::SortObjects()
{
    // Insertion sort: the list is sorted but for the few objects added or changed since the last
    // sort, it keeps objects of equal index in their order, and it needs no room of its own.
    for (size_t i = 1; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        const int32_t index = object->GetExecutionIndex();
        size_t j = i;
        // The strict comparison keeps equal indices in their order: with 1, 3, 5 in place, a new 3
        // moves only the 5 and lands after the older 3.
        while (j > 0 && m_objects[j - 1]->GetExecutionIndex() > index)
        {
            m_objects[j] = m_objects[j - 1];
            --j;
        }
        m_objects[j] = object;
    }
}

void GameObjectManager::Update(float dt)
{
    FlushPending();
    // The scheduler counts whole milliseconds: a dt of 0.25 advances it by 250. Its tasks run
    // after the flush, so the tree's relocation already covers the objects filed this frame.
    m_scheduler.Advance(std::chrono::milliseconds(static_cast<int64_t>(dt * 1000.0f)));
    m_scheduler.Update([] {});

    // After the last lifecycle passes this list still holds pointers to objects deleted there. It
    // must be empty before the passes fill it again, or those objects would be removed and deleted
    // twice.
    m_destroyedThisFrame.clear();
    m_totalTime += dt;
    m_updating = true;
    const float step = 1.0f / m_fixedRate;
    // Runs before the steps, so an object made since the last frame is awoken and started before
    // its first step.
    if (m_lifecyclePending)
        RunLifecyclePasses();
    RunSteps(dt, step);
    m_updating = false;
}

void GameObjectManager::AwakeObject(GameObject* object)
{
    if (!object || object->IsDestroyed() || !object->IsActiveInHierarchy() || object->IsAwoken())
        return;
    // Set directly: the pass that is running needs no new request for itself.
    object->m_awoken = true;
    // Awake and Instantiate come before the loop, so that the behaviours they add to the object
    // are configured and awoken with the rest.
    object->Awake();
    object->Instantiate();
    const std::vector<GameBehaviour*>& behaviours = object->GetBehaviours();
    // Goes by index and reads the size each round, because a behaviour's Awake may add another
    // behaviour to the same object.
    for (size_t b = 0; b < behaviours.size(); ++b)
    {
        GameBehaviour* behaviour = behaviours[b];
        if (behaviour->IsDestroyPending() || behaviour->IsAwoken())
            continue;
        // The mark is set before the hooks, so a nested call cannot wake the behaviour twice. The
        // configuration is loaded first because Awake may rely on it.
        behaviour->SetAwoken(true);
        behaviour->LoadConfig();
        behaviour->Awake();
    }
    // Comes last, so OnEnable finds every behaviour of the object already configured and awoken.
    object->OnEnable();
}

void GameObjectManager::RunLifecyclePasses()
{
    // Cleared first: whatever the passes themselves change asks for them again.
    m_lifecyclePending = false;

    // Awake pass. The behaviours' enabled flags are not consulted here.
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        if (object->IsDestroyed())
        {
            // Only collected here: RemoveObject erases from m_objects, which would shift the
            // entries under this loop's index and make it miss an object.
            m_destroyedThisFrame.push_back(object);
            continue;
        }
        AwakeObject(object);
    }

    for (GameObject* object : m_destroyedThisFrame)
    {
        // The object leaves every list, the quadtree and its parent before it is deleted, so none
        // of them keeps a pointer to freed memory. An externally owned object is only taken out;
        // its owner deletes it.
        RemoveObject(object);
        if (!object->IsExternallyOwned())
            delete object;
    }

    // Files the objects made during the awake pass and sorts them into place, so the start pass
    // goes in execution order over them as well.
    FlushPending();

    // Start pass.
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        if (!object->IsActiveInHierarchy() || !object->IsAwoken() || object->IsDestroyed() || object->IsStarted())
            continue;
        // Marked before Start runs, so a nested pass cannot start the object again.
        object->m_started = true;
        object->Start();
        const std::vector<GameBehaviour*>& behaviours = object->GetBehaviours();
        for (size_t b = 0; b < behaviours.size(); ++b)
        {
            GameBehaviour* behaviour = behaviours[b];
            if (behaviour->IsDestroyPending())
                continue;
            // Catches a behaviour added after its object's awake pass: it is configured and awoken
            // here, so Start never comes before Awake.
            if (!behaviour->IsAwoken())
            {
                behaviour->SetAwoken(true);
                behaviour->LoadConfig();
                behaviour->Awake();
                // The behaviour's own Awake may have asked for its destruction, and then it must
                // not be started.
                if (behaviour->IsDestroyPending())
                    continue;
            }
            // The enabled flag is not consulted here either, so a disabled behaviour is started
            // along with its object.
            if (!behaviour->IsStarted())
            {
                behaviour->SetStarted(true);
                behaviour->Start();
            }
        }
    }
    // The passes set the objects' marks directly.
    NoteSceneChange();
}

void GameObjectManager::RunSteps(float dt, float step)
{
    // Fixed steps at a constant rate, as many as the time since the last one needs.
    while (m_totalTime > m_fixedClock)
    {
        // The clock runs ahead of the total time by up to one step. From zero, a dt of 0.04 makes
        // three steps (0 to 0.0167, 0.0333 and 0.05); a following dt of 0.005 gives 0.045 and
        // makes none.
        m_fixedClock += step;
        RunStepPass<kFixedPass>(step);
        ++m_stepsThisSecond;
    }
    RunStepPass<kUpdatePass>(dt);
    RunStepPass<kLatePass>(dt);
}

namespace
{
// The pass is a template argument, so the choice of hook is settled at compile time. The values 0,
// 1 and 2 must stay those of kFixedPass, kUpdatePass and kLatePass.
template <uint8_t kPass>
void CallHook(GameBehaviour* behaviour, float value)
{
    if constexpr (kPass == 0)
        behaviour->FixedUpdate(value);
    else if constexpr (kPass == 1)
        behaviour->Update(value);
    else
        behaviour->LateUpdate(value);
}

// Calls the object's own hook, which also reaches its behaviours. Calling it and listing the
// behaviours separately would run them twice.
template <uint8_t kPass>
void CallHook(GameObject* object, float value)
{
    if constexpr (kPass == 0)
        object->FixedUpdate(value);
    else if constexpr (kPass == 1)
        object->Update(value);
    else
        object->LateUpdate(value);
}

// The calls ahead of the current one whose records are fetched early.
constexpr size_t kFetchAhead = 16;
} // namespace

// Turns the scene into one flat list per pass. A plain, settled object with two behaviours, one
// overriding Update and the other Update and LateUpdate, adds nothing to the fixed list, two calls
// to the update list, and one call and a tail to the late list.
void GameObjectManager::BuildStepCalls()
{
    for (std::vector<StepCall>& calls : m_stepCalls)
        calls.clear();
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        if (!Steps(object))
            continue;
        const auto index = static_cast<uint32_t>(i);
        const uint8_t objectHooks = OwnHooks(*object);
        // The base hooks of a removed object return at once.
        const bool stepping = !object->IsRemoved();
        const bool settled = Settled(*object);
        const std::vector<GameBehaviour*>& behaviours = object->GetBehaviours();
        for (uint8_t pass = kFixedPass; pass < kStepPasses; ++pass)
        {
            // Objects that are not updatable still take fixed steps; only the update and
            // late-update passes leave them out. FinishStepPass repeats this rule and the next one
            // and must change with them.
            if (pass != kFixedPass && !object->IsUpdatable())
                continue;
            // The owner calls this object's update itself, so an entry here would update it twice
            // in a frame.
            if (pass == kUpdatePass && object->IsUpdatedByOwner())
                continue;
            std::vector<StepCall>& calls = m_stepCalls[pass];
            // An unsettled object needs its whole Update even when the class does not override it,
            // because that is where behaviours are woken, started or dropped. The other passes
            // have no such work.
            if ((objectHooks & (1u << pass)) != 0 || (pass == kUpdatePass && !settled))
            {
                calls.push_back({nullptr, object, index, kObjectHook});
                continue;
            }
            if (!stepping)
                continue;
            // Disabled behaviours are listed as well: RunStepPass checks the flag at the moment of
            // the call, so a behaviour switched off earlier in the pass is already passed over.
            for (size_t b = 0; b < behaviours.size(); ++b)
                if ((OwnHooks(*behaviours[b]) & (1u << pass)) != 0)
                    calls.push_back({behaviours[b], object, index, static_cast<uint32_t>(b)});
            // Follows the object's behaviours in the list, so the size and matrix take in whatever
            // their LateUpdate did to the Transform.
            if (pass == kLatePass)
                calls.push_back({nullptr, object, index, kObjectTail});
        }
    }
    // Records the scene the lists describe. While the two counts agree, later passes and frames
    // use the lists again without looking at the objects.
    m_stepCallsVersion = m_sceneVersion;
}

template <GameObjectManager::StepPass kPass>
void GameObjectManager::RunStepPass(float value)
{
    if (m_stepCallsVersion != m_sceneVersion)
        BuildStepCalls();
    // The count this pass began with. Comparing it after each call shows whether a hook added,
    // removed or reordered anything.
    const uint64_t version = m_sceneVersion;
    const std::vector<StepCall>& calls = m_stepCalls[kPass];
    const size_t count = calls.size();
    for (size_t k = 0; k < count; ++k)
    {
        // The first call fetches for entry 16, the next for entry 17; a list of 16 calls or fewer
        // fetches nothing. This affects speed only, not results.
        if (k + kFetchAhead < count)
        {
            // The behaviour, and the object's Transform, which most hooks move or read.
            const StepCall& ahead = calls[k + kFetchAhead];
            // Entries for an object's own hook or tail carry no behaviour.
            if (ahead.behaviour)
                __builtin_prefetch(ahead.behaviour);
            __builtin_prefetch(&ahead.object->m_transform);
            if (ahead.slot == kObjectTail)
                __builtin_prefetch(&ahead.object->m_size);
        }
        // A copy: a hook may start a pass of its own, which makes the lists anew.
        const StepCall call = calls[k];
        if (call.slot == kObjectHook)
            CallHook<kPass>(call.object, value);
        else if (call.slot == kObjectTail)
        {
            call.object->SyncSizeToTransform();
            call.object->m_transform.UpdateMatrix();
        }
        else if (call.behaviour->IsEnabled())
            CallHook<kPass>(call.behaviour, value);
        // From here on the list may name deleted behaviours or old indices, so not one more entry
        // is read. The rest of the pass goes through the live scene instead.
        if (m_sceneVersion != version)
        {
            FinishStepPass<kPass>(value, call);
            return;
        }
    }
}

template <GameObjectManager::StepPass kPass>
void GameObjectManager::FinishStepPass(float value, const StepCall& call)
{
    // An object hook or tail means that this object is already done. Without the test, kObjectHook
    // + 1 would wrap to 0 and call all of its behaviours again.
    if (call.slot != kObjectHook && call.slot != kObjectTail)
    {
        // The rest of the object's own hook, over its list as it is now.
        GameObject* object = call.object;
        const std::vector<GameBehaviour*>& behaviours = object->GetBehaviours();
        // Goes on behind the behaviour just called: after slot 1 of a list of four, slots 2 and 3
        // still follow.
        for (size_t b = call.slot + 1; b < behaviours.size(); ++b)
            if (behaviours[b]->IsEnabled())
                CallHook<kPass>(behaviours[b], value);
        // The object's tail entry was left unread in the abandoned list, so its work is done here.
        if constexpr (kPass == kLatePass)
        {
            object->SyncSizeToTransform();
            object->m_transform.UpdateMatrix();
        }
    }
    // The size is read each round because later hooks may change the scene again. Objects made in
    // this pass are reached but skipped by Steps, as they are not yet awoken and started.
    for (size_t i = call.objectIndex + 1; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        if ((kPass == kFixedPass || object->IsUpdatable()) && Steps(object) &&
            (kPass != kUpdatePass || !object->IsUpdatedByOwner()))
            CallHook<kPass>(object, value);
    }
}

void GameObjectManager::Render()
{
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        if (object->IsActiveInHierarchy() && object->IsAwoken() && object->IsStarted())
            object->Render();
    }
}

void GameObjectManager::RemoveObject(GameObject* object)
{
    if (!object || object->IsRemoved())
        return;
    // Marked first, so a hook below that asks for the same removal returns at once.
    object->SetRemoved(true);
    object->OnDisable();
    const std::vector<GameBehaviour*>& behaviours = object->GetBehaviours();
    for (size_t i = 0; i < behaviours.size(); ++i)
    {
        GameBehaviour* behaviour = behaviours[i];
        // A behaviour already destroyed has had its OnDestroy; the marks below are set either way,
        // so that no later pass calls on it.
        if (!behaviour->IsDestroyed())
            behaviour->OnDestroy();
        UnregisterBehaviour(behaviour);
        behaviour->SetDestroyed(true);
        behaviour->SetDestroyPending(true);
        behaviour->SetOwner(nullptr, nullptr);
    }
    object->OnDestroy();
    GameObject::Destroy(object);
    Transform* transform = object->GetTransform();
    // Both directions are cut, since neither the parent nor the children may keep a pointer to a
    // Transform that goes away with its object.
    transform->SetParent(nullptr);
    transform->DetachChildren();

    // An object removed before its first flush is still pending; left there, the next flush would
    // file it again, possibly after its deletion.
    EraseFirst(m_pending, object);
    EraseFirst(m_objects, object);
    // The remembered key is null for an object that was never flushed. Such an object is in no
    // class list, so the search then usually finds nothing to erase.
    const std::type_index key(object->m_typeKey ? *object->m_typeKey : typeid(*object));
    if (auto it = m_objectsByType.find(key); it != m_objectsByType.end())
    {
        EraseFirst(it->second, object);
        if (it->second.empty())
            m_objectsByType.erase(it);
    }
    m_quadTree->Remove(transform);
    m_resort = true;
    // The erasure shifts the later objects' indices and the call lists may still name this one, so
    // a pass under way must leave its list.
    NoteSceneChange();
}

void GameObjectManager::RegisterBehaviour(GameBehaviour* behaviour)
{
    // Takes the dynamic class, so the behaviour must be fully constructed by now. The key is kept
    // for the same reason as an object's.
    const std::type_info& type = typeid(*behaviour);
    behaviour->m_typeKey = &type;
    m_behavioursByType[std::type_index(type)].push_back(behaviour);
}

void GameObjectManager::UnregisterBehaviour(GameBehaviour* behaviour)
{
    const std::type_index key(behaviour->m_typeKey ? *behaviour->m_typeKey : typeid(*behaviour));
    auto it = m_behavioursByType.find(key);
    if (it == m_behavioursByType.end())
        return;
    EraseFirst(it->second, behaviour);
    if (it->second.empty())
        m_behavioursByType.erase(it);
}

GameBehaviour* GameObjectManager::FindObjectOfType(const std::type_info& type) const
{
    auto it = m_behavioursByType.find(std::type_index(type));
    return it != m_behavioursByType.end() && !it->second.empty() ? it->second.front() : nullptr;
}

// The reference is to the live list. It follows later registrations and dangles once the last
// behaviour of the class leaves, because the map entry is then erased; copy it before a loop that
// may remove behaviours.
const std::vector<GameBehaviour*>& GameObjectManager::FindObjectsOfType(const std::type_info& type) const
{
    static const std::vector<GameBehaviour*> s_none;
    auto it = m_behavioursByType.find(std::type_index(type));
    return it != m_behavioursByType.end() ? it->second : s_none;
}

const std::vector<GameObject*>& GameObjectManager::FindGameObjectsOfType(const std::type_info& type) const
{
    static const std::vector<GameObject*> s_none;
    auto it = m_objectsByType.find(std::type_index(type));
    return it != m_objectsByType.end() ? it->second : s_none;
}

void GameObjectManager::RegisterBehaviourAs(const std::type_info& type, GameBehaviour* behaviour)
{
    if (behaviour)
        m_behavioursByType[std::type_index(type)].push_back(behaviour);
}

void GameObjectManager::UnregisterBehaviourAs(const std::type_info& type, GameBehaviour* behaviour)
{
    auto it = m_behavioursByType.find(std::type_index(type));
    if (it == m_behavioursByType.end())
        return;
    EraseFirst(it->second, behaviour);
    if (it->second.empty())
        m_behavioursByType.erase(it);
}

GameObject* GameObjectManager::FindByIdentifier(uint64_t identifier) const
{
    for (GameObject* object : m_objects)
        if (const BaseIdentifierItem* identity = object->GetIdentity();
            identity && identity->GetIdentifier() == identifier)
            return object;
    return nullptr;
}

GameObject* GameObjectManager::FindWithTag(const HashString& tag) const
{
    // Scans the scene's list and not the class lists, so objects still waiting for a flush are
    // found too.
    for (GameObject* object : m_objects)
        if (object->HasTag(tag))
            return object;
    return nullptr;
}

std::vector<GameObject*> GameObjectManager::FindGameObjectsWithTag(const HashString& tag) const
{
    std::vector<GameObject*> found;
    found.reserve(kFindReserve);
    for (GameObject* object : m_objects)
        if (object->HasTag(tag))
            found.push_back(object);
    return found;
}

std::vector<GameObject*> GameObjectManager::FindByName(const String& name) const
{
    std::vector<GameObject*> found;
    for (GameObject* object : m_objects)
        if (object->GetName() == name)
            found.push_back(object);
    return found;
}

std::vector<GameObject*> GameObjectManager::FindByLayerMask(int32_t mask) const
{
    std::vector<GameObject*> found;
    found.reserve(kFindReserve);
    for (GameObject* object : m_objects)
        if ((object->GetLayerMask() & mask) != 0)
            found.push_back(object);
    return found;
}

QuadTrees::QuadTree* GameObjectManager::GetQuadTree() { return &*CreateInstance()->m_quadTree; }

bool GameObjectManager::HasObjectWithTagInCell(const vec2i& cell, const HashString& tag, uint32_t mask)
{
    // Both tag queries share this one scratch list to avoid an allocation for each call, so
    // neither may be started while the other is reading its results.
    m_queryScratch.clear();
    m_quadTree->QueryCell(cell, m_queryScratch, mask);
    for (QuadTrees::IQuadTreePoint* point : m_queryScratch)
        if (const auto* transform = dynamic_cast<const Transform*>(point))
            if (const GameObject* owner = transform->GetOwner(); owner && owner->HasTag(tag))
                return true;
    return false;
}

bool GameObjectManager::HasObjectWithTagAt(const BBox& search, const vec2f& point, const HashString& tag)
{
    m_queryScratch.clear();
    // The tree only narrows the search to candidates, under every mask bit; each one's own box is
    // then tested against the point.
    m_quadTree->QueryRect(search, m_queryScratch, ~0u);
    for (QuadTrees::IQuadTreePoint* found : m_queryScratch)
        if (const auto* transform = dynamic_cast<const Transform*>(found))
            if (const GameObject* owner = transform->GetOwner();
                owner && !owner->IsDestroyed() && owner->HasTag(tag) && transform->GetSize().Contains(point))
                return true;
    return false;
}

GameBehaviour* GameObjectManager::CreateObjectWithBehaviour(GameBehaviour* behaviour, const String& configName,
                                                            bool saveable)
{
    if (!behaviour)
        return nullptr;
    auto* object = new GameObject(true, saveable);
    // The new object listed itself with the manager in its constructor, so its pointer need not be
    // kept here.
    object->AddComponent(behaviour, configName);
    return behaviour;
}

GameBehaviour* GameObjectManager::GetOrCreateSingleton(GameBehaviour* behaviour, const String& configName,
                                                       bool saveable)
{
    if (!behaviour)
        return nullptr;
    if (GameBehaviour* existing = FindObjectOfType(typeid(*behaviour)))
    {
        // The call takes ownership of the given behaviour in either case, so callers must go on
        // with the returned pointer and not with the one they passed.
        delete behaviour;
        return existing;
    }
    return CreateObjectWithBehaviour(behaviour, configName, saveable);
}

void GameObjectManager::InstantiateDescriptors(const TiXmlElement* node)
{
    BehaviourSetDesc set;
    set.Load(node);
    for (const BehaviourDesc& desc : set.GetDescriptors())
    {
        // An instance has to be made before the scene can be searched, because the class is known
        // here only by name and the search goes by typeid.
        GameBehaviour* made = GameBehaviourFactory::Instance()->Create(HashString(desc.className));
        if (!made)
            continue;
        GameBehaviour* behaviour = FindObjectOfType(typeid(*made));
        if (behaviour)
        {
            delete made;
        }
        else
        {
            auto* object = new GameObject(true, desc.saveable);
            object->AddComponent(made, desc.configName);
            behaviour = made;
        }
        behaviour->SetSaveable(desc.saveable);
        // An entry without inline text leaves the configuration the behaviour already has.
        if (!desc.configText.empty())
            behaviour->SetConfigText(desc.configText);
    }
}

bool GameObjectManager::IsSaved(const GameObject* object)
{
    // The force mark wins over everything below, including a parent that is not saved. Otherwise
    // only the direct parent is asked, not the ones above it.
    if (object->IsForceSaveable())
        return true;
    if (!object->IsUpdatable() || !object->IsSaveable())
        return false;
    const GameObject* parent = object->GetParentObject();
    return !parent || parent->IsSaveable();
}

void GameObjectManager::RemoveSavedObjects()
{
    FlushPending();
    // Collected before the first removal, because RemoveObject erases from m_objects while this
    // list stays as it is.
    std::vector<GameObject*> saved;
    std::copy_if(m_objects.begin(), m_objects.end(), std::back_inserter(saved), &IsSaved);
    for (GameObject* object : saved)
    {
        RemoveObject(object);
        if (!object->IsExternallyOwned())
            delete object;
    }
}

void GameObjectManager::SaveState(IByteStream& stream)
{
    // Sorts the list and empties m_pending, so the records are written in execution order and
    // newly made objects are among them.
    FlushPending();
    FileUtils::WriteInt(stream, m_nextId);
    // The loop below picks with the same test, so the count equals the number of records as long
    // as no object's SaveState changes which objects are saved.
    const auto count = static_cast<int32_t>(std::count_if(m_objects.begin(), m_objects.end(), &IsSaved));
    FileUtils::WriteInt(stream, count);
    const GameObjectFactory* factory = GameObjectFactory::Instance();
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        if (!IsSaved(object))
            continue;
        const int frame = FileUtils::BeginRecord(stream);
        const String& className = factory->ClassNameOf(typeid(*object));
        // The record is written all the same to keep the count true; a load cannot make the object
        // and skips to the record's end.
        if (className.empty())
            CoreServices::Log(CoreServices::kError, "GameObjectManager::SaveState: the class of '" + object->GetName() +
                                                        "' has no registered name; its record cannot be read back");
        FileUtils::WriteString(stream, className);
        object->SaveState(stream);
        FileUtils::PatchInt(stream, frame);
    }
}

bool GameObjectManager::LoadState(IByteStream& stream)
{
    struct LoadingMark
    {
        // Clears the flag on every way out, including the early returns, so a failed load does not
        // leave the manager marked as loading.
        bool& loading;
        explicit LoadingMark(bool& flag) : loading(flag) { loading = true; }
        ~LoadingMark() { loading = false; }
    } mark(m_loading);

    int32_t nextId = 0;
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, nextId) || !FileUtils::ReadInt(stream, count))
        return false;
    // Each record begins with its end position and its class name's length.
    if (!FileUtils::CountFits(stream, count, 8))
    {
        CoreServices::Log(CoreServices::kError, "GameObjectManager::LoadState: the section claims " +
                                                    std::to_string(count) + " objects, more than the stream holds");
        return false;
    }
    // Set before any object is made, so the ids that constructors draw begin at the saved next id,
    // beyond those the file handed out.
    m_nextId = nextId;

    std::vector<GameObject*> loaded;
    for (int32_t i = 0; i < count; ++i)
    {
        int end = 0;
        if (!FileUtils::ReadRecordEnd(stream, end))
        {
            CoreServices::Log(CoreServices::kError, "GameObjectManager::LoadState: object record " + std::to_string(i) +
                                                        " ends outside the stream");
            return false;
        }
        std::string className;
        if (!FileUtils::ReadString(stream, className))
            return false;
        if (GameObject* object = GameObjectFactory::Instance()->Create(HashString(className)))
        {
            // Marked before Awake is called, so the next lifecycle pass does not wake the object a
            // second time.
            object->SetAwoken(true);
            object->SetLoadedFromSave(true);
            object->Awake();
            if (object->LoadState(stream))
                loaded.push_back(object);
            else
                CoreServices::Log(CoreServices::kError,
                                  "GameObjectManager:LoadState: Can`t load state for '" + className + "'");
        }
        else
        {
            CoreServices::Log(CoreServices::kError, "GameObjectManager::LoadState: Can't spawn '" + className + "'");
        }
        // Goes to the record's end however much was read, so an unknown class or a failed object
        // does not shift the records after it.
        if (!FileUtils::SkipToRecordEnd(stream, end))
            return false;
    }

    // Waits until every record is read, since a child's record may come before its parent's.
    RelinkParents();
    for (GameObject* object : loaded)
    {
        object->Instantiate();
        // An inactive object gets no late-update pass to bring its size and matrix up to its
        // loaded Transform, so that is done here.
        if (!object->IsActiveInHierarchy())
        {
            object->SyncSizeToTransform();
            object->GetTransform()->UpdateMatrix();
        }
    }
    // Objects made during the load took ids of their own before their records replaced them: the
    // next id goes back to the saved one unless an object in the scene already holds it, so that a
    // saved game saved again gives the same bytes and no two objects share an id.
    for (const GameObject* object : m_objects)
    {
        const int32_t id = object->GetTransform()->GetId();
        // With a saved next id of 50 and an object holding 57, the next id becomes 58. The largest
        // int32 value is left out because adding one would overflow.
        if (id >= nextId && id < std::numeric_limits<int32_t>::max())
            nextId = id + 1;
    }
    m_nextId = nextId;
    return true;
}

namespace
{
// Sorts the entries of the list that the test picks by key, within the places they hold.
template <class T, class Picked, class Key>
void SortInPlaces(std::vector<T*>& list, const Picked& picked, const Key& key)
{
    // For ids 5, x, 2, 3, where x is not picked, the places are 0, 2 and 3 and the result is 2, x,
    // 3, 5: the unpicked entry has not moved.
    std::vector<size_t> places;
    std::vector<T*> entries;
    for (size_t i = 0; i < list.size(); ++i)
        if (picked(list[i]))
        {
            places.push_back(i);
            entries.push_back(list[i]);
        }
    if (entries.size() < 2)
        return;
    std::stable_sort(entries.begin(), entries.end(), [&key](T* a, T* b) { return key(a) < key(b); });
    for (size_t i = 0; i < places.size(); ++i)
        list[places[i]] = entries[i];
}
} // namespace

void GameObjectManager::OrderByIds(const std::vector<GameObject*>& objects)
{
    // The set drops null and repeated entries, so the count below is of distinct objects; fewer
    // than two leave nothing to order.
    std::unordered_set<const GameObject*> set;
    for (const GameObject* object : objects)
        if (object)
            set.insert(object);
    if (set.size() < 2)
        return;
    const auto picked = [&set](const GameObject* object) { return set.count(object) != 0; };
    const auto id = [](const GameObject* object) { return object->GetTransform()->GetId(); };
    SortInPlaces(m_objects, picked, id);
    SortInPlaces(m_pending, picked, id);
    for (auto& [type, list] : m_objectsByType)
        SortInPlaces(list, picked, id);
    // A behaviour's place among those of its class follows its owner's; those of one owner keep
    // their own order (the sort is stable).
    const auto owned = [&set](const GameBehaviour* behaviour) { return set.count(behaviour->GetOwner()) != 0; };
    // Called only for behaviours that passed the test above. The set holds no null, so a behaviour
    // without an owner is never picked and the owner here exists.
    const auto ownerId = [](const GameBehaviour* behaviour) { return behaviour->GetOwner()->GetTransform()->GetId(); };
    for (auto& [type, list] : m_behavioursByType)
        SortInPlaces(list, owned, ownerId);
    // Ordering by id can break the order of execution indices. The next flush restores it, and its
    // stable sort keeps the id order among equal indices.
    m_resort = true;
    NoteSceneChange();
}

void GameObjectManager::RelinkParents()
{
    std::unordered_map<int32_t, GameObject*> byId;
    byId.reserve(m_objects.size());
    // An object on its way out adopts no child: the loaded object of the same id does. Nor does
    // an object made in this session before the file was read (a scene singleton, say), which may
    // have drawn an id the file gives one of its own objects: the saved parent ids name the file's.
    for (GameObject* object : m_objects)
        if (!object->IsDestroyed() && object->IsLoadedFromSave())
            byId.emplace(object->GetTransform()->GetId(), object);
    // emplace does not replace an existing entry, so these objects only fill ids that no loaded
    // object holds. The order of the two loops is what gives the loaded ones precedence.
    for (GameObject* object : m_objects)
        if (!object->IsDestroyed() && !object->IsLoadedFromSave())
            byId.emplace(object->GetTransform()->GetId(), object);
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        Transform* transform = m_objects[i]->GetTransform();
        // A parent id of -1 means no parent. An id that no object holds leaves the Transform's
        // present parent as it is.
        if (transform->GetParentId() == -1)
            continue;
        auto it = byId.find(transform->GetParentId());
        if (it != byId.end())
            transform->SetParent(it->second->GetTransform());
    }
}

bool GameObjectManager::OnMouse(int32_t kind, const vec2i& position)
{
    // Index loops, because a handler may make objects while the event is offered, and appending to
    // m_objects would invalidate iterators.
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        GameObject* object = m_objects[i];
        if (!object->IsActiveInHierarchy())
            continue;
        std::vector<IMouseHandler*>& handlers = object->GetMouseHandlers();
        for (size_t h = 0; h < handlers.size(); ++h)
            if (handlers[h]->OnMouse(kind, position))
                return true;
    }
    return false;
}
