// The digging machine: set-up, its four states and what entering them does, its motion, its
// behaviour tree and the tree's leaves (digging, rails, bridges, failures), its supplies, its
// mana and its record.
#include "Source/Game/buildings/DigMachineEntity.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/buildings/IDigMachineHost.h"
#include "Source/Game/items/BlinkEntityBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/BBox.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Drives a tunnelling machine through the map with a state machine and a set of animation states
// that steer each other through one table. Start builds the machine, panel, menu, tree and
// appearance once, after reading the template's parameters they depend on. Update then runs each
// frame in a fixed order: animation and its event, tree, mana, panel, the cells underneath,
// motion, lights, network. The dig list is shared by the tree's leaves: CollectDigBlocks fills it,
// CheckFailure judges it, PrepareBlocks marks its cells and DigStep strikes them until it is
// empty.
REGISTER_GAME_OBJECT(DigMachineEntity)

namespace
{
// The state is stored under this hash in OnMachineStateChanged and recognised by it in
// OnNetParamReceived, so both must keep using the same name.
constexpr uint32_t kParamSyncState = HashName(IStateMachine::kSyncStateParam);
// Turns positions into cells and cells into centres in the bridge, dig effect and mana text code:
// column 5 has its centre at (5 + 0.5) * 60 = 330.
constexpr float kMachineCell = 60.0f;
const HashString kAniOff("off");
const HashString kAniTurningOn("turning_on");
const HashString kAniTurningOff("turning_off");
const HashString kAniMove("move");
const HashString kAniDig("dig");
const HashString kAniWarning("warning");
const HashString kSmokeTag("smoke");
const Color3i kWhite(255, 255, 255);
const Color3i kRed(255, 0, 0);

// The state-to-animation table: a machine state plays its first row; an animation state that
// comes by itself sets the machine to its row's state.
struct StateRow
{
    int32_t state;
    const HashString* animation;
};
// The order of the rows matters. Stop and move each have two rows, and the turning animation must
// come first: FirstRowOf(kMove) has to give "turning_on", not "move". The later rows serve the way
// back, from a resting animation to its machine state.
const StateRow kStateRows[] = {
    {DigMachineEntity::kStop, &kAniTurningOff}, {DigMachineEntity::kMove, &kAniTurningOn},
    {DigMachineEntity::kStop, &kAniOff},        {DigMachineEntity::kMove, &kAniMove},
    {DigMachineEntity::kDig, &kAniDig},         {DigMachineEntity::kFailure, &kAniWarning},
};

// The list is a static inside the function, so it is built at the first call and is ready even for
// a machine constructed while other statics are still being set up.
std::vector<DigMachineEntity*>& Machines()
{
    static std::vector<DigMachineEntity*> s_machines;
    return s_machines;
}

// Takes the first row with this state, so entering kStop starts "turning_off" although "off" maps
// to kStop as well. A state without a row gives null, and the caller then leaves the animation as
// it is.
const HashString* FirstRowOf(int32_t state)
{
    for (const StateRow& row : kStateRows)
        if (row.state == state)
            return row.animation;
    return nullptr;
}
} // namespace

// Puts the machine on the shared list and declares its animation states, but builds nothing that
// needs the template; that waits for Start.
DigMachineEntity::DigMachineEntity()
{
    Machines().push_back(this);
    SetDrawLayer(kDrawLayer);
    // CheckFailure searches for this tag, so digging machines stop in front of each other. The
    // search skips the machine itself.
    AddTag(HashString("dig_obstacle"));
    m_ownLight =
        std::make_unique<DLightPos>(GetTransform()->GetPosition(), kOwnLightRadius, kOwnLightIntensity, kWhite, true);
    m_ownLight->SetActive(true);
    // The animation states: the turning animations lead on to the resting ones.
    AddState(kAniOff, true, HashString());
    // The third argument names the animation that follows. When "turning_on" ends, "move" comes by
    // itself, and Update notices that change and compares it with the machine state.
    AddState(kAniTurningOn, false, kAniMove);
    AddState(kAniMove, true, HashString());
    AddState(kAniTurningOff, false, kAniOff);
    AddState(kAniDig, true, HashString());
    AddState(kAniWarning, true, HashString());
}

// Releases what the machine holds outside its own members: dig effects, the state sound, the light
// objects, the smoke, the combined skin and its place on the shared list.
DigMachineEntity::~DigMachineEntity()
{
    ClearDigList();
    if (m_stateSound)
        m_stateSound->Stop(0.0f);
    // The lights and the smoke leave the scene with the machine.
    GameObject::Destroy(m_lightHolder.Get());
    GameObject::Destroy(GetSmoke());
    FreeSpineSkin(m_appearanceSkin);
    std::vector<DigMachineEntity*>& all = Machines();
    const auto at = std::find(all.begin(), all.end(), this);
    // The last entry takes the freed place, which saves shifting the rest but changes the order of
    // the list. Nothing may rely on the order of GetAll.
    if (at != all.end())
    {
        *at = all.back();
        all.pop_back();
    }
}

const std::vector<DigMachineEntity*>& DigMachineEntity::GetAll() { return Machines(); }

// Without an item the text is empty, so the callers read a zero or "not given" instead of having
// to test for the item themselves.
std::string DigMachineEntity::Param(const char* key) const
{
    const Item* item = GetItem();
    return item ? std::string(item->GetParam(HashString(key)).c_str()) : std::string();
}

float DigMachineEntity::ParamFloat(const char* key) const
{
    const std::string text = Param(key);
    return text.empty() ? 0.0f : std::strtof(text.c_str(), nullptr);
}

// Has to run before the rest of Start: the panel rows depend on the capacities read here, and the
// first mana payment on the interval.
void DigMachineEntity::ReadParameters()
{
    m_startVelocity = ParamFloat("start_velocity");
    m_moveVelocity = ParamFloat("move_velocity");
    m_wheelCoefficient = ParamFloat("wheel_radius_coeff");
    m_digRatio = ParamFloat("dig_ratio");
    if (const World* world = GetWorld())
    {
        const std::string rail = Param("rail_res");
        const std::string bridge = Param("bridge_res");
        // An index of -1 means the machine does not use this resource. OnCrash, Refill and
        // RequestSupplies all test for it before they touch the stock.
        m_railResource = rail.empty() ? -1 : world->FindResourceIndex(HashString(rail));
        m_bridgeResource = bridge.empty() ? -1 : world->FindResourceIndex(HashString(bridge));
    }
    m_railCapacity = static_cast<int32_t>(std::strtol(Param("rail_capacity").c_str(), nullptr, 10));
    m_bridgeCapacity = static_cast<int32_t>(std::strtol(Param("bridge_capacity").c_str(), nullptr, 10));
    m_drawOffset = String(Param("draw_offset")).ToVec2f(',');
    // The interval is read as a whole number, so a text of "2.7" counts as 2. The timer starts
    // full, which puts the first payment one interval after the start.
    m_manaInterval = static_cast<float>(std::strtol(Param("mana_interval").c_str(), nullptr, 10));
    m_manaTimer = m_manaInterval;
}

// Runs its set-up once: an existing state machine marks it as done, so the call from Update and
// any other call can both reach it without building things twice.
void DigMachineEntity::Start()
{
    ItemEntity::Start();
    if (m_machine)
        return;
    ReadParameters();
    StateEntity::SetState(kAniOff);
    m_machine = std::make_unique<StateMachine<State>>();
    m_machine->Reset(kStop, kStateCount);
    // The callback is set after the reset, so taking up the initial stop state does not run it.
    // From here on a change of state brings its sound, smoke, menu and animation, and driving or
    // digging also withdraws the open supply jobs.
    m_machine->SetCallback(IStateMachine::kChangeCallback, [this](int32_t state) {
        OnMachineStateChanged(state);
        if (state == kMove || state == kDig)
            RemoveServiceJobs();
    });
    m_panel = std::make_unique<ItemEntityInfoPanel>(Param("panel"));
    m_panel->Awake();
    m_panel->Start();
    // A machine that can hold no rails gets no rail row, and the bridge row below follows the same
    // rule.
    if (m_railCapacity > 0)
        m_panel->SetEntry("rail", m_railCapacity);
    if (m_bridgeCapacity > 0)
        m_panel->SetEntry("bridge", m_bridgeCapacity);
    m_panel->SetEntry("mana", 10);
    m_panel->SetEntry("monster", 1);
    BuildMenu();
    // The tree is given the raw pointer of the state machine, so the machine must exist before
    // this call and must not be replaced while the tree lives.
    BuildTree();
    ApplySize();
    SetUpAppearance();
}

// Loads the media first, because the wheel bones and the combined skin are looked up in the loaded
// skeleton. Without a skeleton the wheel list stays empty and UpdateMotion turns nothing.
void DigMachineEntity::SetUpAppearance()
{
    PrecacheMedia();
    SpineAniWrapper* wrapper = GetSkeleton();
    SpineAnimationEntity* skeleton = wrapper ? wrapper->GetInstance() : nullptr;
    // The wheels: the named bones the skeleton has, looked up by name when they turn (the
    // skeleton owns the bones).
    m_wheelBones.clear();
    if (skeleton)
    {
        std::vector<String> names;
        String(Param("wheel_bones")).Split(',', names);
        for (String& name : names)
            if (skeleton->FindBone(std::string_view(name.Trim(' ').c_str())))
                m_wheelBones.push_back(std::string(name.c_str()));
    }
    m_warningLight = std::make_unique<DLightPos>(GetTransform()->GetPosition(), kWarningLightRadius,
                                                 kWarningLightIntensity, kRed, true);
    CombineAppearanceSkin(skeleton);
    // The headlights sit ahead of the machine, each wider and dimmer than the one before; they
    // reveal the hidden cells they reach. They are objects of the scene, made only in one.
    if (!GameObjectManager::InstanceIfExists())
        return;
    // The holder hangs on the machine and the lights hang on the holder, so UpdateLights can
    // switch all headlights and turn them to the driving side through this one object.
    auto* holder = new GameObject(String("dig_machine_lights"), true, false);
    holder->SetWorld(GetWorld());
    holder->GetTransform()->SetRelative(true);
    holder->GetTransform()->SetParent(GetTransform());
    holder->GetTransform()->SetPosition(vec2f(0.0f, 0.0f));
    static const float kSizes[kHeadlightCount] = {2.0f, 2.8f, 3.6f};
    static const char* const kIntensities[kHeadlightCount] = {"1.5", "1.2", "0.9"};
    for (int32_t i = 0; i < kHeadlightCount; ++i)
    {
        auto* light = new GameObject(String("dig_machine_light"), true, false);
        light->SetWorld(GetWorld());
        light->GetTransform()->SetRelative(true);
        light->GetTransform()->SetParent(holder->GetTransform());
        // The lights are 180 apart, so they stand at 60, 240 and 420 ahead and one cell up. Their
        // rectangles are 120, 168 and 216 wide.
        light->GetTransform()->SetPosition(vec2f(60.0f + 180.0f * static_cast<float>(i), -60.0f));
        light->GetSizeRect().SetSize(60.0f * kSizes[i], 60.0f * kSizes[i]);
        auto* lamp = new DynamicLightBehaviour();
        lamp->GetParams().Get(HashString("radius")) = std::to_string(static_cast<int32_t>(kSizes[i]));
        lamp->GetParams().Get(HashString("intensity")) = kIntensities[i];
        lamp->GetParams().Get(HashString("color")) = "1|1|1";
        lamp->GetParams().Get(HashString("explore")) = "true";
        light->AddComponent(lamp);
    }
    // Starts dark, as the machine begins in the stop state. UpdateLights switches the holder on
    // while the state is move or dig.
    holder->SetActive(false);
    m_lightHolder.Set(holder);
}

// Gathers the named skins one after another into a single skin, each step combining the result so
// far with the next one found. Empty and unknown names are passed over, and if none is found the
// skeleton keeps the skin it has.
void DigMachineEntity::CombineAppearanceSkin(SpineAnimationEntity* skeleton)
{
    // The template's skin, the auger's and the wheels' (those the skeleton has) make one.
    if (!skeleton || !skeleton->EnsureLoaded() || !skeleton->GetResource())
        return;
    const Skel::SkeletonData* data = skeleton->GetResource()->GetSkeletonData().get();
    if (!data)
        return;
    const Item* item = GetItem();
    const String names[] = {item ? item->spineSkin : String(), String(Param("auger_skin")),
                            String(Param("wheel_skin"))};
    SpineSkin combined;
    for (const String& name : names)
    {
        if (name.empty())
            continue;
        const auto found = std::find_if(data->skins.begin(), data->skins.end(),
                                        [&](const auto& skin) { return skin && skin->GetName() == name.c_str(); });
        if (found != data->skins.end())
            combined = skeleton->CombineSkin(combined, found->get(), "appeareanceSkin", false);
    }
    if (combined)
    {
        skeleton->SetSkin(combined);
        // Kept because the destructor has to free the combined skin.
        m_appearanceSkin = combined;
    }
}

GameObject* DigMachineEntity::GetSmoke() const { return GetTransform()->FindChildWithTag(kSmokeTag); }

// Brings the smoke in line with the state being entered: stop and failure remove it, move and dig
// create it unless one is already attached. Going from dig back to move therefore keeps the same
// smoke object.
void DigMachineEntity::UpdateSmoke(int32_t state)
{
    if (state == kStop || state == kFailure)
    {
        while (GameObject* smoke = GetSmoke())
        {
            // Detaching comes first because GetSmoke searches the children. A smoke object still
            // attached would be found again, and the loop could not rely on ending.
            smoke->GetTransform()->SetParent(nullptr);
            GameObject::Destroy(smoke);
        }
        return;
    }
    if (GetSmoke() || !GameObjectManager::InstanceIfExists())
        return;
    const Config* config = Config::InstanceIfExists();
    // Half a block, by which the smoke is shifted from its bone; without a configuration 30 is
    // used, half of a 60 block.
    const float half = config ? static_cast<float>(config->blocksize / 2) : 30.0f;
    auto* smoke = new GameObject(String("dig_machine_smoke"), true, false);
    smoke->SetWorld(GetWorld());
    smoke->AddTag(kSmokeTag);
    smoke->GetTransform()->SetPosition(GetTransform()->GetPosition());
    smoke->GetTransform()->SetParent(GetTransform());
    SpineAniWrapper* skeleton = GetSkeleton();
    smoke->AddComponent(new BoneAttachBehaviour(skeleton ? skeleton->GetInstance() : nullptr,
                                                String(Param("smoke_bone")), vec2f(0.0f, half)));
    auto* effect = new EffectPlayBehaviour();
    effect->GetParams().Get(HashString("effect")) = String(Param("smoke_effect"));
    effect->GetParams().Get(HashString("loop")) = String("true");
    effect->GetParams().Get(HashString("time")) = String("10");
    smoke->AddComponent(effect);
}

// Runs near the end of Update, after the motion, so the lights take the position of this frame,
// and before the event is cleared, since the warning light is switched by animation events.
void DigMachineEntity::UpdateLights()
{
    const int32_t state = GetMachineState();
    if (GameObject* holder = m_lightHolder.Get())
    {
        holder->GetTransform()->SetScale(static_cast<float>(m_direction), 0.0f);
        holder->SetActive(state == kMove || state == kDig);
    }
    m_ownLight->SetPosition(GetTransform()->GetPosition());
    if (!m_warningLight)
        return;
    // Outside the warning animation the light is forced off, so leaving the failure state between
    // an "on" and an "off" event cannot leave it burning.
    if (!IsState(kAniWarning))
    {
        m_warningLight->SetActive(false);
        return;
    }
    SpineAniWrapper* skeleton = GetSkeleton();
    const std::string bone = Param("light_bone");
    if (skeleton && !bone.empty())
        m_warningLight->SetPosition(GetTransform()->GetPosition() + skeleton->GetBonePosition(bone.c_str(), 1, 1.0f));
    const std::string on = Param("light_on_event");
    const std::string off = Param("light_off_event");
    // Between the two events the light keeps its last setting. A template without event names
    // gives empty texts, and the test for an empty event keeps those from matching.
    if (!m_event.empty() && m_event == on)
    {
        m_warningLight->SetActive(true);
        m_event.clear();
    }
    else if (!m_event.empty() && m_event == off)
    {
        m_warningLight->SetActive(false);
        m_event.clear();
    }
}

void DigMachineEntity::ApplySize()
{
    SetSize(kWidth, kHeight);
    GetSizeRect().SetPivot(0.5f, 0.75f);
}

// Builds one branch per machine state. Each branch begins with a check of its state, so the
// branches can sit side by side under one parallel node and just the one for the present state
// gets past its first child.
void DigMachineEntity::BuildTree()
{
    using Behaviour::NodePtr;
    using Behaviour::TickContext;
    auto sequence = [](std::string name, std::vector<NodePtr> children) {
        return std::make_unique<Behaviour::Sequence>(std::move(name), std::move(children));
    };
    auto selector = [](std::string name, std::vector<NodePtr> children) {
        return std::make_unique<Behaviour::Selector>(std::move(name), std::move(children));
    };
    // Gathers the nodes by moving them. A braced vector would have to copy its elements, which the
    // unique pointers made here do not allow.
    auto list = [](auto&&... nodes) {
        std::vector<NodePtr> out;
        (out.push_back(std::move(nodes)), ...);
        return out;
    };
    // This branch turns the machine round. An ordinary stop goes no further than the second check;
    // after SetDirection has set "need_change_way" it waits for the "off" animation and a short
    // pause, flips the direction and drives.
    NodePtr idle = sequence(
        "idle",
        list(std::make_unique<Behaviour::CheckState>("state stop", kStop),
             std::make_unique<Behaviour::CheckVariable>("need change way", "need_change_way", SimpleVariant(true),
                                                        Behaviour::kEqual),
             std::make_unique<Behaviour::Condition>("ani state is 'off'", [this] { return IsState(kAniOff); }),
             std::make_unique<Behaviour::WaitDelta>("wait some", 1.0f, 0.05f),
             std::make_unique<Behaviour::Action>("change way",
                                                 [this] { m_direction = static_cast<int8_t>(-m_direction); }),
             std::make_unique<Behaviour::SetVariable>("clear change way", "need_change_way", SimpleVariant(false)),
             std::make_unique<Behaviour::SetState>("drive", kMove)));
    // The selectors turn a problem into a state change: the action reports failure when something
    // is wrong, and the selector then goes on to its second child, which sets the failure state.
    NodePtr move = sequence(
        "move",
        list(std::make_unique<Behaviour::CheckState>("state move", kMove),
             selector("failure check", list(std::make_unique<Behaviour::Action>("dig failure",
                                                                                [this](TickContext) {
                                                                                    return CheckFailure()
                                                                                               ? Behaviour::kFailure
                                                                                               : Behaviour::kSuccess;
                                                                                }),
                                            std::make_unique<Behaviour::SetState>("fail", kFailure))),
             selector("build", list(std::make_unique<Behaviour::Action>("check for build",
                                                                        [this](TickContext) {
                                                                            return LayRailAndBridge()
                                                                                       ? Behaviour::kSuccess
                                                                                       : Behaviour::kFailure;
                                                                        }),
                                    std::make_unique<Behaviour::SetState>("fail", kFailure))),
             std::make_unique<Behaviour::Condition>("check dig blocks",
                                                    [this] { return CollectDigBlocks() && !CheckFailure(); }),
             std::make_unique<Behaviour::Action>("prepare blocks", [this] { PrepareBlocks(); }),
             std::make_unique<Behaviour::SetState>("dig", kDig)));
    // The dig action stays running while cells are left on the list, so the step back to driving
    // is reached once DigStep has emptied it.
    NodePtr digging =
        sequence("digging",
                 list(std::make_unique<Behaviour::CheckState>("state dig", kDig),
                      std::make_unique<Behaviour::Action>("dig", [this](TickContext time) { return DigStep(time.dt); }),
                      std::make_unique<Behaviour::SetState>("drive", kMove)));
    // Holds the machine in the failure state until CanMove sees the missing supply filled up. The
    // menu can end the failure as well, by stopping or by choosing a direction.
    NodePtr failure = sequence(
        "failure",
        list(std::make_unique<Behaviour::CheckState>("state failure", kFailure),
             std::make_unique<Behaviour::Action>(
                 "can move", [this](TickContext) { return CanMove() ? Behaviour::kSuccess : Behaviour::kRunning; }),
             std::make_unique<Behaviour::SetState>("drive", kMove)));
    auto parallel = std::make_unique<Behaviour::Parallel>(
        "branches", list(std::move(idle), std::move(move), std::move(digging), std::move(failure)));
    parallel->SetCounts(1, 1);
    // The service wraps the whole tree, so supplies are looked after at intervals whatever branch
    // is active. RequestSupplies itself returns at once outside the failure state.
    NodePtr service = std::make_unique<Behaviour::Service>(
        "supplies", std::move(parallel), [this] { RequestSupplies(); }, kServiceInterval, 0.0f);
    m_tree = std::make_unique<Behaviour::Root>(std::move(service), m_machine.get());
}

// Offers what makes sense in the present state. Driving right, the entries are "Stop" and
// "DigToLeft"; stopped, they are the two directions; in failure, all three. It reads both state
// and direction, so both must be current when it is called.
void DigMachineEntity::BuildMenu()
{
    m_menu.clear();
    const int32_t state = GetMachineState();
    const bool driving = state == kMove || state == kDig;
    if (state != kStop)
        m_menu.push_back(MenuEntry{"Stop", [this] {
                                       ClearDigList();
                                       SetMachineState(kStop);
                                   }});
    if (!driving || m_direction == 1)
        m_menu.push_back(MenuEntry{"DigToLeft", [this] { SetDirection(-1); }});
    if (!driving || m_direction == -1)
        m_menu.push_back(MenuEntry{"DigToRight", [this] { SetDirection(1); }});
}

bool DigMachineEntity::ChooseMenuEntry(const std::string& key)
{
    for (const MenuEntry& entry : m_menu)
        if (entry.key == key)
        {
            // The entry's action may rebuild the menu: run a copy.
            const std::function<void()> action = entry.action;
            // The search ends right after the action: a change of state rebuilds m_menu, and then
            // neither the entry nor the loop over the list is valid any more.
            action();
            return true;
        }
    return false;
}

// Before Start has made the state machine the answer is kStop, so the menu, lights and panel can
// ask at any time.
int32_t DigMachineEntity::GetMachineState() const { return m_machine ? m_machine->GetState() : kStop; }

void DigMachineEntity::SetMachineState(int32_t state)
{
    if (m_machine)
        m_machine->SetState(state);
}

// Does everything that goes with entering a state. It runs as the state machine's change callback,
// so a change by the tree, the menu, an animation or the network takes the same path.
void DigMachineEntity::OnMachineStateChanged(int32_t state)
{
    SetIntParam(kParamSyncState, state, false);
    // The menu is built for the state being entered.
    m_machine->ForceState(state);
    BuildMenu();
    Sounds* sounds = Sounds::InstanceIfExists();
    // The old sound fades out over two seconds while the new one starts. The reference is then
    // dropped, so a state without a sound name leaves nothing to stop later.
    if (m_stateSound && sounds)
        sounds->FadeOutInstance(m_stateSound.Get(), 2.0f);
    m_stateSound = nullptr;
    // Stop and failure share "sound_off"; move and dig have their own sounds.
    const char* key = state == kMove ? "sound_move" : (state == kDig ? "sound_boring" : "sound_off");
    const std::string name = Param(key);
    if (sounds && !name.empty())
        m_stateSound = sounds->Play(String(name), GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
    UpdateSmoke(state);
    if (const HashString* animation = FirstRowOf(state))
        StateEntity::SetState(*animation);
}

// A turn while driving is not made at once: the machine stops, and the tree's idle branch flips
// the direction when the stopping animation is over. From stop or failure the direction is taken
// directly and the machine drives off.
void DigMachineEntity::SetDirection(int32_t direction)
{
    const int32_t state = GetMachineState();
    if (direction != m_direction && m_tree && (state == kMove || state == kDig))
    {
        SetMachineState(kStop);
        m_tree->Variable("need_change_way") = SimpleVariant(true);
        return;
    }
    // The direction is set before the state, because entering the move state rebuilds the menu and
    // the menu depends on the direction.
    m_direction = static_cast<int8_t>(direction < 0 ? -1 : 1);
    SetMachineState(kMove);
}

// Stops the effects before the records go, since the records hold the numbers by which the effects
// can be stopped. A negative number means that no effect was started.
void DigMachineEntity::ClearDigList()
{
    if (Effecter* effects = Effecter::InstanceIfExists())
        for (const DigRecord& record : m_digList)
            if (record.effect >= 0)
                effects->Stop(record.effect);
    m_digList.clear();
}

// The jobs are found by the cell the machine stands in now. They have to be withdrawn before it
// drives on, because from another cell this search would no longer find them.
void DigMachineEntity::RemoveServiceJobs()
{
    if (AIManager* jobs = AIManager::InstanceIfExists())
    {
        const vec2i cell = GetCellPos();
        jobs->CancelTasksAt(CellPos{cell.x, cell.y}, kServiceJob);
    }
}

void DigMachineEntity::OnDestroy()
{
    ItemEntity::OnDestroy();
    RemoveServiceJobs();
}

// Drops the rails and bridges still in stock where the machine stood, guarded for a while against
// being collected. Without a world nothing is dropped and the counts stay.
bool DigMachineEntity::OnCrash()
{
    RemoveServiceJobs();
    World* world = GetWorld();
    if (!world)
        return true;
    const vec2f at = GetTransform()->GetPosition();
    const float guard = Config::InstanceIfExists() ? Config::InstanceIfExists()->collectguardtime : 0.0f;
    std::vector<DynamicEntity*> dropped;
    if (m_rails >= 1 && m_railResource >= 0)
        world->DropResources(dropped, m_railResource, m_rails, at.x, at.y, 0);
    if (m_bridges > 0 && m_bridgeResource >= 0)
        world->DropResources(dropped, m_bridgeResource, m_bridges, at.x, at.y, 0);
    for (DynamicEntity* entity : dropped)
        if (entity)
            entity->SetCollectGuard(guard);
    // The stock now lies on the ground, so the counts are cleared and a second call cannot drop it
    // again.
    m_rails = 0;
    m_bridges = 0;
    return true;
}

void DigMachineEntity::DrawImage(float dx, float dy, int32_t index)
{
    if (m_panel)
        m_panel->QueueDraw(GetTransform()->GetPosition(), kPanelHeight);
    SpineAniWrapper* skeleton = GetSkeleton();
    // Facing right, or while the skeleton cannot be drawn, the placed entity's own drawing is used
    // with the template's offset added.
    if (m_direction >= 0 || !skeleton || GetFirstFlag() == 0 || !PrecacheMedia())
    {
        ItemEntity::DrawImage(dx + m_drawOffset.x, dy + m_drawOffset.y, index);
        return;
    }
    // Facing left: the skeleton drawn mirrored where the placed entity draws it.
    const vec2f position = GetTransform()->GetPosition() + vec2f(dx + m_drawOffset.x, dy + m_drawOffset.y);
    const float half = static_cast<float>(GetTransform()->GetCellSize()) * 0.5f;
    skeleton->Draw(position + vec2f(0.0f, half), 1.0f, true, static_cast<int32_t>(GetAngle()));
}

IAnimation* DigMachineEntity::GetStateAnimation()
{
    SpineAniWrapper* skeleton = GetSkeleton();
    return skeleton;
}

String DigMachineEntity::GetStateAnimationName(const HashString& state) const { return state.Text(); }

bool DigMachineEntity::IsStateOwnerReady() { return PrecacheMedia(); }

void DigMachineEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    if (!m_machine)
        Start();
    // Remembered before the animation is advanced, so that a change made by the animation itself
    // can be told from one the machine ordered earlier.
    const HashString before = GetCurrentState();
    SyncAnimationState();
    // The event is taken over for this frame, read by UpdateMotion and UpdateLights, and cleared
    // at the end of Update. It must be picked up before both.
    if (SpineAniWrapper* skeleton = GetSkeleton(); skeleton && m_event.empty() && !skeleton->GetEvent().empty())
        m_event = skeleton->GetEvent().c_str();
    // An animation state that came by itself (the end of a turning animation) sets the machine.
    if (GetCurrentState().Hash() != before.Hash())
        for (const StateRow& row : kStateRows)
            if (row.animation->Hash() == GetCurrentState().Hash())
            {
                // In the usual case the states already agree: "turning_off" leads to "off", whose
                // row is kStop, and the machine has been in kStop since the turning began. Setting
                // it again would be pointless.
                if (row.state != GetMachineState())
                    SetMachineState(row.state);
                break;
            }
    // Ticked after the animation states are settled, since the idle branch asks whether the "off"
    // animation has been reached.
    if (m_tree)
        m_tree->Tick(Behaviour::TickContext{dt, 0, 0});
    AdvanceManaTask(dt);
    // The panel.
    if (m_panel)
    {
        m_panel->SetValue("rail", m_rails);
        m_panel->SetValue("bridge", m_bridges);
        const IDigMachineHost* host = IDigMachineHost::Get();
        m_panel->SetValue("mana", host ? static_cast<int32_t>(host->GetMana()) : 0);
        if (IsHovered())
            m_panel->Show();
        // Stopping withdraws the alerts, so a later start is not judged by shortages from the
        // previous drive.
        if (GetMachineState() == kStop)
            m_panel->ClearAlerts();
        m_panel->Update(dt);
    }
    // The cells under the machine are opened up.
    if (World* world = GetWorld())
    {
        std::vector<vec2i> cells;
        GetTransform()->GetSize().GetCells(cells);
        for (const vec2i& cell : cells)
        {
            if (!world->IsInside(cell.x, cell.y))
                continue;
            world->ClearCellFlags(cell.x, cell.y, 0x2);
            // Only cells that still block are broken; open cells under the machine are left alone
            // after their flag is cleared.
            if (world->IsCellBlocked(cell.x, cell.y, false, false, InvalidCellPosition))
                world->CrashBlock(cell.x, cell.y, -1, 0, 0, false, true);
        }
    }
    // With the flag set the machine does not move itself; in a network game its position then
    // comes from the position sync below.
    if (GetFlag() == 0)
        UpdateMotion(dt);
    UpdateLights();
    m_event.clear();
    if (GameSession::IsNetworkGame())
    {
        SendDirtyParams();
        // Created at the first update in a network game. The callback calls Entity::SetPosition by
        // its qualified name, so a received position does not go through an override.
        if (!m_positionSync)
        {
            const BaseIdentifierItem* identity = GetIdentity();
            m_positionSync =
                std::make_unique<NetPositionSync>(identity ? identity->GetIdentifier() : 0, 5, 100, 0.05f, 35,
                                                  [this](const vec2f& position) { Entity::SetPosition(position); });
        }
        if (GetFlag() != 0)
            m_positionSync->Apply(dt);
        else
        {
            m_positionSync->SetPosition(GetTransform()->GetPosition());
            m_positionSync->Send(dt);
        }
    }
}

// Picks target speeds for the ground and the wheels from the animation state, not from the machine
// state, so the machine stands still in animations other than "turning_on" and "move".
void DigMachineEntity::UpdateMotion(float dt)
{
    if (IsState(kAniTurningOn))
    {
        // While turning on, the old target stays until the animation sends "start". The wheels
        // then spin 1.3 times as fast as rolling needs: a start velocity of 20 and a coefficient
        // of 2 give 20 * 2 * 1.3 = 52 instead of 40.
        if (m_event == "start")
        {
            m_event.clear();
            m_targetSpeed = m_startVelocity;
            m_targetWheelSpeed = m_wheelCoefficient * m_targetSpeed * 1.3f;
        }
    }
    else if (IsState(kAniMove))
    {
        m_targetSpeed = m_moveVelocity;
        m_targetWheelSpeed = m_wheelCoefficient * m_targetSpeed;
    }
    else
    {
        m_targetSpeed = 0.0f;
        m_targetWheelSpeed = 0.0f;
    }
    m_speed = (1.0f - dt / 2.0f) * m_speed + m_targetSpeed * dt / 2.0f;
    if (std::fabs(m_speed - m_targetSpeed) > 0.01f)
        m_speed = m_targetSpeed;
    m_wheelSpeed = (1.0f - dt) * m_wheelSpeed + m_targetWheelSpeed * dt;
    if (std::fabs(m_wheelSpeed - m_targetWheelSpeed) > 0.01f)
        m_wheelSpeed = m_targetWheelSpeed;
    Entity::Translate(vec2f(m_speed * dt * static_cast<float>(m_direction), 0.0f));
    SpineAniWrapper* wrapper = m_wheelBones.empty() ? nullptr : GetSkeleton();
    // The angle grows in the same sense for both directions, because DrawImage mirrors the
    // skeleton when it faces left and the rolling is mirrored with it.
    if (SpineAnimationEntity* skeleton = wrapper ? wrapper->GetInstance() : nullptr)
        for (const std::string& name : m_wheelBones)
            if (Skel::Bone* bone = skeleton->FindBone(name))
                bone->rotation += m_wheelSpeed * dt;
}

// Rebuilds the list of cells in the way and tells whether there are any. With none, the tree's
// move branch ends here and the machine simply drives on.
bool DigMachineEntity::CollectDigBlocks()
{
    ClearDigList();
    World* world = GetWorld();
    if (!world)
        return false;
    const vec2f at = GetTransform()->GetPosition();
    // The box is 60 wide and centred 40 ahead, so it reaches from 10 to 70 in front. At x = 330
    // facing right that is 340 to 400, which touches columns 5 and 6.
    const BBox box(vec2f(at.x + 40.0f * static_cast<float>(m_direction), at.y), vec2f(60.0f, 60.0f), vec2f(0.5f, 1.0f));
    std::vector<vec2i> cells;
    box.GetCells(cells);
    for (const vec2i& c : cells)
    {
        if (!world->IsInside(c.x, c.y))
            continue;
        const BlockType* front = world->GetFrontBlock(c.x, c.y);
        const BlockType* target = nullptr;
        if (front)
        {
            // A front block counts if it collides or blocks the way from the machine's side. One
            // that does neither leaves the cell without a target, and the back block is not looked
            // at.
            if (front->HasProperty(Prop_collide) ||
                world->IsCellBlocked(c.x, c.y, false, false, CellPos{c.x - m_direction, c.y}))
                target = front;
        }
        else
            target = world->GetBackBlock(c.x, c.y);
        if (!target)
            continue;
        DigRecord record;
        record.x = c.x;
        record.y = c.y;
        // The work a cell takes: a total extract of 40 with a dig ratio of 0.5 gives a strength of
        // 20.
        record.strength = target->GetTotalExtract() * m_digRatio;
        // Cells that cannot be dug are recorded all the same, so that CheckFailure can stop the
        // machine and blink them. The column test keeps the map's edges: at a width of 100,
        // columns 2 to 98 may be dug.
        record.diggable = !world->BlockHasAnyProperty(c.x, c.y, true, {Prop_no_break, Prop_pyramid_block}) &&
                          world->GetCellWorkStatus(CellPos{c.x, c.y}, 3, false) == 5 && c.x >= 2 &&
                          c.x < world->GetWidth() - 1;
        m_digList.push_back(record);
    }
    return !m_digList.empty();
}

// Returns true when the machine has to stop. The move branch calls it twice, first for the way
// ahead and again after the dig list is filled. If that second call fails, the list stays, and the
// next failure check finds the same cells and sets the failure state.
bool DigMachineEntity::CheckFailure()
{
    World* world = GetWorld();
    if (!m_digList.empty())
    {
        bool failed = false;
        // The loop runs to the end instead of leaving at the first hit, so every undiggable cell
        // on the list blinks.
        for (const DigRecord& record : m_digList)
            if (!record.diggable)
            {
                failed = true;
                if (world)
                    world->BlinkCell(CellPos{record.x, record.y}, 0);
            }
        if (failed)
            return true;
    }
    // An obstacle two to four cells ahead stops the machine and blinks.
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
    {
        const vec2f at = GetTransform()->GetPosition();
        const BBox box(vec2f(at.x + 180.0f * static_cast<float>(m_direction), at.y), vec2f(120.0f, 180.0f),
                       vec2f(0.5f, 0.75f));
        for (GameObject* object : objects->FindGameObjectsWithTag(HashString("dig_obstacle")))
        {
            if (object == this || object->IsDestroyed() || !box.Contains(object->GetTransform()->GetPosition()))
                continue;
            // An object that already blinks gets no second behaviour, since this check is repeated
            // while the machine is held up.
            if (!object->GetComponent<BlinkEntityBehaviour>())
                object->AddComponent(new BlinkEntityBehaviour(), String("DigMachineBlink.xml"));
            return true;
        }
    }
    const IDigMachineHost* host = IDigMachineHost::Get();
    // A missing host counts as an empty mana store.
    if (!host || host->GetMana() <= 0.0f)
    {
        if (m_panel)
            m_panel->AddAlert("mana");
        return true;
    }
    // All alerts go once nothing is wrong. LayRailAndBridge runs after this check and decides by
    // the alerts on the panel, so those of an earlier shortage must not remain.
    if (m_panel)
        m_panel->ClearAlerts();
    return false;
}

// Returns true when no alert is up, not when something was built: a cell that already has its rail
// and firm ground uses nothing and still counts as success.
bool DigMachineEntity::LayRailAndBridge()
{
    if (!m_panel)
        return false;
    World* world = GetWorld();
    if (!world)
        return !m_panel->HasAlerts();
    const vec2i cell = GetCellPos();
    // The rail ahead.
    const int32_t rx = cell.x + m_direction;
    const int32_t ry = cell.y;
    if (m_railCapacity > 0 && world->IsInside(rx, ry))
    {
        const BlockType* front = world->GetFrontBlock(rx, ry);
        if (!front || !front->HasProperty(Prop_rail))
        {
            if (m_rails < 1)
                m_panel->AddAlert("rail");
            else
            {
                --m_rails;
                // Whatever stands in the cell is broken first, and the rail is built in its place.
                // The bridge further down is laid the same way.
                world->CrashBlock(rx, ry, -1, 0, 0, false, true);
                world->BuildResourceBlock(rx, ry, m_railResource, false, true);
            }
        }
    }
    // The bridge below ahead.
    const vec2f at = GetTransform()->GetPosition();
    // Looks one and a half cells ahead: at x = 340 facing right, (340 + 90) / 60 gives column 7;
    // facing left, (340 - 90) / 60 gives column 4. The row is the one below, so y = 330 gives (330
    // + 60) / 60, row 6.
    const int32_t bx =
        static_cast<int32_t>(std::trunc((at.x + 1.5f * kMachineCell * static_cast<float>(m_direction)) / kMachineCell));
    const int32_t by = static_cast<int32_t>(std::trunc((at.y + kMachineCell) / kMachineCell));
    if (world->IsInside(bx, by))
    {
        const BlockType* front = world->GetFrontBlock(bx, by);
        // Permeable blocks and these plants are replaced by a bridge even if something could stand
        // on them.
        const bool soft = front && (front->HasProperty(Prop_path_permeable) || front->HasProperty(Prop_creep_plant) ||
                                    front->HasProperty(Prop_predator_plant));
        const bool carries =
            world->IsCellBlocked(bx, by, false, false, CellPos{bx, by - 1}) || (front && front->stayon != 0);
        if (soft || !carries)
        {
            // A machine without room for bridges cannot be supplied with any, as Refill stops at
            // the capacity. The gap itself blinks here, in addition to the alert.
            if (m_bridgeCapacity < 1)
            {
                world->BlinkCell(CellPos{bx, by}, 0);
                m_panel->AddAlert("bridge");
            }
            else if (m_bridges > 0)
            {
                --m_bridges;
                world->CrashBlock(bx, by, -1, 0, 0, false, true);
                world->BuildResourceBlock(bx, by, m_bridgeResource, false, true);
            }
            else
                m_panel->AddAlert("bridge");
        }
    }
    return !m_panel->HasAlerts();
}

// Must run before the dig state begins: DigStep takes a cell without a mark for finished, so
// unmarked cells would fall off the list undug.
void DigMachineEntity::PrepareBlocks()
{
    World* world = GetWorld();
    Effecter* effects = Effecter::InstanceIfExists();
    const std::string effect = Param("dig_effect");
    for (DigRecord& record : m_digList)
    {
        if (world)
            world->MarkCellForStrike(CellPos{record.x, record.y}, record.strength);
        const vec2f centre((static_cast<float>(record.x) + 0.5f) * kMachineCell,
                           (static_cast<float>(record.y) + 0.5f) * kMachineCell);
        // The number of the effect is kept in the record, so DigStep can stop it when the cell is
        // done, or ClearDigList when the digging is broken off.
        if (effects && !effect.empty())
            record.effect = effects->Play(effect.c_str(), &centre, true, false, -1.0f, kEffectLayer, 0.0f, false, false,
                                          0.0f, 0.0f);
    }
}

// Strikes all cells on the list in the same tick, each with the full time. It reports running
// until the list is empty; an empty list is a success at once.
Behaviour::NodeStatus DigMachineEntity::DigStep(float time)
{
    World* world = GetWorld();
    Effecter* effects = Effecter::InstanceIfExists();
    const auto stop = [effects](const DigRecord& record) {
        if (effects && record.effect >= 0)
            effects->Stop(record.effect);
    };
    for (size_t i = 0; i < m_digList.size();)
    {
        const DigRecord record = m_digList[i];
        const CellPos cell{record.x, record.y};
        bool gone = false;
        if (world && world->StrikeBlock(cell, time))
        {
            world->CompleteCellMark(cell, 0);
            world->CrashBlock(record.x, record.y, -1, 0, 0, false, true);
            // A cell leaves the list when the strike breaks it, but also when its mark has
            // disappeared in the meantime or there is no world. Otherwise the machine would wait
            // for it forever.
            gone = true;
        }
        else if (!world || !world->HasCellMark(cell))
            gone = true;
        if (gone)
        {
            stop(record);
            // After an erase the next record has moved to index i, so i is raised only when the
            // record stays.
            m_digList.erase(m_digList.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    return m_digList.empty() ? Behaviour::kSuccess : Behaviour::kRunning;
}

// The missing supply must be filled to its capacity, not just be enough for the next cell: with
// room for 10 rails, 9 are not enough. One filled supply is sufficient; a shortage of the other is
// found again when the machine drives.
bool DigMachineEntity::CanMove() const
{
    if (!m_panel)
        return false;
    return (m_railCapacity >= 1 && m_panel->HasAlert("rail") && m_rails >= m_railCapacity) ||
           (m_bridgeCapacity >= 1 && m_panel->HasAlert("bridge") && m_bridges >= m_bridgeCapacity);
}

// Keeps at most one new delivery job per resource open at the machine's cell while it stands in
// failure, and removes the jobs of a resource that is full.
void DigMachineEntity::RequestSupplies()
{
    if (GetMachineState() != kFailure)
        return;
    AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return;
    const vec2i at = GetCellPos();
    const CellPos cell{at.x, at.y};
    std::vector<CharTask*> open = jobs->TasksAt(cell, kServiceJob);
    // Jobs already waiting get their hold time cut to the clamp at each pass, so none stays on
    // hold longer than that.
    for (CharTask* task : open)
        task->holdTime = std::min(task->holdTime, kServiceJobClamp);
    const auto supply = [&](int32_t resource, int32_t stock, int32_t capacity) {
        if (resource < 0)
            return;
        const auto brings = [resource](const CharTask* task) { return task->placeResource == resource; };
        if (stock < capacity)
        {
            // The job asks for the whole gap: with 3 rails and room for 10 it is for 7. While a
            // job for this resource exists no other is added.
            if (std::none_of(open.begin(), open.end(), brings))
                jobs->AddDeviceServiceTask(cell, resource, capacity - stock);
        }
        else
            for (CharTask* task : open)
                if (brings(task))
                    jobs->RemoveTask(task);
    };
    supply(m_railResource, m_rails, m_railCapacity);
    // The first call may have removed jobs from the list, so their pointers must not be used again
    // and the jobs are read anew.
    open = jobs->TasksAt(cell, kServiceJob);
    supply(m_bridgeResource, m_bridges, m_bridgeCapacity);
}

// The timer runs in all states, but mana is paid only when it expires while driving or digging.
// Standing still neither costs mana nor puts the next expiry off.
void DigMachineEntity::AdvanceManaTask(float dt)
{
    m_manaTimer -= dt;
    if (m_manaTimer > 0.0f)
        return;
    // The overshoot is carried over: with an interval of 5, a timer at -0.2 goes to 4.8. If a long
    // frame leaves it at or below zero, it restarts in full, so one call pays at most once. An
    // interval of zero pays at each update.
    m_manaTimer += std::max(m_manaInterval, 0.0f);
    if (m_manaTimer <= 0.0f)
        m_manaTimer = std::max(m_manaInterval, 0.0f);
    const int32_t state = GetMachineState();
    if (state == kMove || state == kDig)
        ConsumeMana();
}

void DigMachineEntity::ConsumeMana()
{
    const float cost = ParamFloat("mana");
    const vec2i cell = GetCellPos();
    // The text appears one cell above the machine's cell: for cell (5, 8) that is x = 330 and y =
    // 510 - 60 = 450.
    const vec2f at((static_cast<float>(cell.x) + 0.5f) * kMachineCell,
                   (static_cast<float>(cell.y) + 0.5f) * kMachineCell - kMachineCell);
    if (IDigMachineHost* host = IDigMachineHost::Get())
    {
        host->AddMana(-cost);
        // The text always shows one point, whatever the cost.
        host->ShowFloatingText(at, "gfx/ui/icons/mana_blue", "- 1");
    }
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("mana_down"), GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

// Adds delivered supplies and returns how many were taken: 5 rails brought to a stock of 8 with
// room for 10 give 10 and the answer 2. A resource the machine does not use takes nothing.
int32_t DigMachineEntity::Refill(int32_t resource, int32_t count)
{
    const auto take = [count](int32_t& stock, int32_t capacity) {
        const int32_t before = stock;
        stock = std::min(capacity, stock + std::max(count, 0));
        // The stock never shrinks here. A record may have loaded 12 with room for 10; the cap
        // alone would cut it to 10, so the old count is restored and 0 is returned.
        stock = std::max(stock, before);
        return std::max(stock - before, 0);
    };
    if (resource >= 0 && resource == m_railResource)
        return take(m_rails, m_railCapacity);
    if (resource >= 0 && resource == m_bridgeResource)
        return take(m_bridges, m_bridgeCapacity);
    return 0;
}

// The two counts stand before the placed entity's record, and LoadState reads them in the same
// order. Changing one side alone makes saved machines unreadable.
void DigMachineEntity::SaveState(IByteStream& stream)
{
    RecordIo::Writer(stream).Int(m_rails).Int(m_bridges);
    ItemEntity::SaveState(stream);
}

bool DigMachineEntity::LoadState(IByteStream& stream)
{
    // Read into locals first, so a record that breaks off here leaves the present stock untouched.
    int32_t rails = 0;
    int32_t bridges = 0;
    if (!RecordIo::Reader(stream).Int(rails).Int(bridges).Ok())
        return false;
    m_rails = rails;
    m_bridges = bridges;
    const bool ok = ItemEntity::LoadState(stream);
    // The machine's box is its own, whatever the placed entity's record made of it.
    ApplySize();
    return ok;
}

void DigMachineEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash != kParamSyncState || value.kind != NetParamValue::kInt)
        return;
    // A value outside the known states is ignored. The test relies on kStop being the lowest state
    // number and kFailure the highest.
    if (value.a < kStop || value.a > kFailure)
        return;
    // A received state goes through the state machine like a local one, so the sound, smoke, menu
    // and animation follow here as well.
    SetMachineState(value.a);
}
