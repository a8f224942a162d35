// The kraken's body: its definition and limbs, its sleep and waking, the lair it breaks, its frame,
// its drawing, its death and its record.
#include "Source/Game/races/Kraken.h"

#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/combat/MissileCatchBehaviour.h"
#include "Source/Game/environment/WaterRipperBehaviour.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/KrakenTentacles.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/IContainer.h"
#include "core/QuadTree.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

// Runs a boss body that lies inert until woken, then animates one skeleton and dies once.
// InstantiateDefinition builds the components, then the skeleton, then the limb objects that bind
// to it; Start sets the idle state and begins to listen for uncovered cells. The listener only
// raises a request flag, which Update turns into Wake and the carving of the lair. From the next
// frame on, Update advances the skeleton, runs down the attack timer that CanAttack reads, and
// calls Die when health is gone. OnDestroy unbinds the skeleton from the animations before letting
// it go.
REGISTER_GAME_OBJECT(Kraken)

namespace
{
// The dwarves near a dormant kraken, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_krakenScan;

// GetParamValue returns a reference, so its answer for a missing key must outlive the call; a
// local string would leave the caller with a dangling reference.
const String& KrakenEmptyText()
{
    static const String empty;
    return empty;
}

int32_t KrakenHalfBlock()
{
    // Without a config the block counts as 60, which gives 30. The division is in whole numbers,
    // so an odd block size loses its half.
    const Config* config = Config::InstanceIfExists();
    return (config ? config->blocksize : 60) / 2;
}

// A number of the params; the default for an absent key or one that reads as 0.
float KrakenParamOr(const Kraken& kraken, const char* key, float fallback)
{
    const String& text = kraken.GetParamValue(HashString(key));
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    return value != 0.0f ? value : fallback;
}

void KrakenPlay(const Kraken& kraken, const char* sound)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(sound), kraken.GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

// The uncovered-cell event's callback: the cell and its flags before the change.
class KrakenRevealListener final : public IContainer
{
public:
    // The kraken is held by a plain pointer and not owned. Start registers the listener under the
    // kraken itself, and the destructor removes it by that same key, so no event reaches a body
    // that is gone.
    explicit KrakenRevealListener(Kraken* kraken) : m_kraken(kraken) {}
    void Invoke(const IArguments& arguments) override
    {
        // The cast succeeds only for exactly this pair of argument types; an event raised with
        // another pack is ignored without a sign, so sender and listener must change together.
        if (const auto* pack = dynamic_cast<const Arguments2<vec2i, uint16_t>*>(&arguments))
            m_kraken->OnRemoveBlockOption(std::get<0>(pack->Values()), std::get<1>(pack->Values()));
    }

private:
    Kraken* m_kraken;
};
} // namespace

// Until the definition says otherwise the body has the default health, so that a kraken of a kind
// without a definition still lives, wakes and carves.
Kraken::Kraken()
{
    SetMaxHealt(10.0f);
    SetHealt(10.0f);
}

Kraken::~Kraken() { RemoveGlobalEventListeners(this); }

const String& Kraken::GetParamValue(const HashString& key) const
{
    const String* found = m_params.Find(key);
    return found ? *found : KrakenEmptyText();
}

bool Kraken::IsInState(const char* name) const
{
    return m_animation && m_animation->GetCurrentState() == HashString(name);
}

void Kraken::SetAnimationState(const char* name)
{
    if (m_animation)
        m_animation->SetState(HashString(name));
}

void Kraken::InstantiateDefinition()
{
    CreatureGameObject::InstantiateDefinition();
    // The body's own components are made anew with the body after a load, never saved.
    auto* click = new ClickListenerBehaviour();
    click->SetSaveable(false);
    AddComponent(click);
    auto* ripper = new WaterRipperBehaviour();
    ripper->SetSaveable(false);
    AddComponent(ripper, String(kRipperConfig));
    m_animation = new AnimationBehaviour();
    m_animation->SetSaveable(false);
    AddComponent(m_animation);

    const TiXmlElement* definition = FindDefinition();
    // A kind without a definition keeps the three components above and the constructor's health,
    // but gets no params, skeleton, limbs or drops.
    if (!definition)
        return;

    m_params.Clear();
    m_params.ReadMap(XmlParam::FindByPath(definition, "params"), true, "value");
    const float health = KrakenParamOr(*this, "healt", 10.0f);
    SetMaxHealt(health);
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    // The maximum is set in every case, the current health only on a fresh kraken. Refilling
    // during a load would undo the damage in the record and revive a dead kraken that Start is
    // meant to remove.
    if (!IsLoadedFromSave() && !(objects && objects->IsLoading()))
        SetHealt(health);
    SetDamage(KrakenParamOr(*this, "attack", 0.5f));
    m_eatDamage = KrakenParamOr(*this, "eat_damage", 0.1f);
    // The key must be spelt just as the definition spells it. A cool-down written as 0 cannot
    // switch the wait off: KrakenParamOr takes it for absent and gives 10.
    m_attackCooldown = KrakenParamOr(*this, "attack_colldown", 10.0f);

    const float width = KrakenParamOr(*this, "width", 60.0f);
    const float height = KrakenParamOr(*this, "height", 60.0f);
    const int32_t half = KrakenHalfBlock();
    BBox& size = GetSizeRect();
    size.SetSize(width, height);
    // A body taller than one block has its pivot half a block short of the full height. With a
    // half block of 30, height 240 gives 1 - 30 / 240 = 0.875, or 210 of 240; height 60 is not
    // above 60 and keeps the middle, 0.5.
    size.SetPivot(0.5f, height > 2.0f * static_cast<float>(half) ? 1.0f - static_cast<float>(half) / height : 0.5f);
    size.SetPosition(GetTransform()->GetPosition());

    // Dropped first, so that a missing animator or an empty "spine" leaves no skeleton instead of
    // an earlier one. The code below and the drawing both allow for none.
    m_skeleton = Ref<SpineAnimationEntity>();
    const String& spine = GetParamValue(HashString("spine"));
    if (SpineAnimator* animator = SpineAnimator::InstanceIfExists(); animator && !spine.empty())
        m_skeleton = animator->CreateEntityByName(std::string(spine.c_str()), 1);
    // The body and its limbs play their tracks through their animation states, not through
    // animation adapters, so the skeleton advances every frame the kraken is awake.
    if (m_skeleton)
        m_skeleton->SetAlwaysUpdate(true);
    const String& luminate = GetParamValue(HashString("self_luminate"));
    if (m_skeleton && !luminate.empty())
        for (const String& slot : Tokenize(std::string(luminate.c_str()), ','))
            m_skeleton->SetSlotColorEnabled(HashString(slot), true);

    if (const TiXmlElement* states = definition->FirstChildElement("animation_states"))
        m_animation->LoadStates(engXmlNode(states));
    m_animation->SetSkeleton(m_skeleton.Get());

    // The limbs: each on a child object of its own, on the next track of the one skeleton.
    int32_t track = 0;
    if (const TiXmlElement* parts = definition->FirstChildElement("parts"))
        for (const TiXmlElement* entry = parts->FirstChildElement(); entry; entry = entry->NextSiblingElement())
        {
            const char* className = entry->Attribute("behaviour");
            const char* config = entry->Attribute("config");
            // A limb of an unknown class is skipped before the track number rises, so the tracks
            // stay consecutive: of three entries with the second unknown, the other two get tracks
            // 1 and 2.
            GameBehaviour* limb = GameBehaviourFactory::Instance()->Create(HashString(className ? className : ""));
            if (!limb)
                continue;
            auto* object = new GameObject(true, false);
            // KrakenPart::Awake looks for the kraken in the parent object and for an
            // AnimationBehaviour beside itself, so the parent link and the animation are put in
            // place before the limb is added.
            object->GetTransform()->SetParent(GetTransform());
            object->GetTransform()->SetPosition(GetTransform()->GetPosition());
            auto* animation = new AnimationBehaviour();
            animation->SetTrack(++track);
            object->AddComponent(animation);
            object->AddComponent(limb, String(config ? config : ""));
            object->AddComponent(new MissileCatchBehaviour());
            // KrakenPart::Start searches its own object for a health bar, which is why the bar
            // goes on the limb's object and not on the body.
            if (GameBehaviour* bar = GameBehaviourFactory::Instance()->Create(HashString("EnergyUIBehaviour")))
                object->AddComponent(bar, String(kHealthBarConfig));
        }

    auto* drops = new ResourceDropBehaviour();
    drops->SetSaveable(false);
    AddComponent(drops);
    drops->LoadResources(definition);
}

void Kraken::Start()
{
    CreatureGameObject::Start();
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
    {
        // A spawner already in the scene is taken over instead of doubled. It is made a child in
        // both cases, since GetSpawnerObject looks only among the children.
        auto* spawner = objects->FindObjectOfType<TentaclesSpawner>();
        if (!spawner)
        {
            auto* object = new GameObject(true, true);
            spawner = new TentaclesSpawner();
            object->AddComponent(spawner, String(kSpawnerConfig));
        }
        spawner->GetTransform()->SetParent(GetTransform());
    }
    SetAnimationState(kIdle);
    // Clearing first keeps a repeated Start from registering twice and getting each event twice.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(HashString("RemoveBlockOption"), GlobalEventListener{new KrakenRevealListener(this), this});
    // The death flag is not part of the record, so a kraken loaded dead and awake would otherwise
    // go through Die again, with its drops and achievement.
    if (GetHealt() <= 0.0f)
        GameObject::Destroy(this);
}

GameObject* Kraken::GetSpawnerObject() const
{
    for (Transform* child : GetTransform()->GetChildren())
        if (GameObject* object = child ? child->GetOwner() : nullptr)
            if (object->GetComponent<TentaclesSpawner>())
                return object;
    return nullptr;
}

void Kraken::OnRemoveBlockOption(const vec2i& cell, uint16_t oldFlags)
{
    // The flags are those from before the change, so only a cell that was hidden until now counts;
    // a change to an open cell asks for nothing.
    if (m_awake || (oldFlags & CellFlags::kHidden) == 0)
        return;
    const vec2i& own = GetTransform()->GetCell();
    // The distances are widened to 64 bits so that their squares cannot overflow. An offset of (9,
    // 12) gives 81 + 144 = 225 and wakes the kraken; (10, 12) gives 244 and does not.
    const int64_t dx = cell.x - own.x;
    const int64_t dy = cell.y - own.y;
    // Only a request is left here. Carving at once would change more cells while the event of this
    // one is still being handled, so the work waits for the next Update.
    if (dx * dx + dy * dy <= static_cast<int64_t>(kWakeCells) * kWakeCells)
        m_wakeRequested = true;
}

void Kraken::Wake()
{
    // The flag goes up before the carving, because the cells uncovered there may raise the same
    // event, and OnRemoveBlockOption ignores it once the kraken is awake.
    m_awake = true;
    CarveLair();
}

void Kraken::Update(float dt)
{
    CreatureGameObject::Update(dt);
    if (!m_awake)
    {
        if (m_wakeRequested)
        {
            m_wakeRequested = false;
            Wake();
            return;
        }
        const vec2i& cell = GetTransform()->GetCell();
        s_krakenScan.clear();
        if (QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree())
        {
            // The tree is asked in world units, so the cell count is scaled: 15 cells of size 60
            // reach 900.
            const float reach = static_cast<float>(kWakeCells * GetTransform()->GetCellSize());
            tree->QueryRadius(GetTransform()->GetPosition(), reach, s_krakenScan, kDwarfLayer);
        }
        const IGameWorld* world = IGameWorld::Of(GetWorld());
        const bool hidden = world && world->IsCellHidden(cell.x, cell.y);
        // Sleep goes on only while no dwarf is near and the kraken's own cell is still hidden. An
        // uncovered own cell therefore wakes it even without a request, and with no world the cell
        // does not count as hidden.
        if (s_krakenScan.empty() && hidden)
            return;
        Wake();
        return;
    }

    if (SpineAnimationEntity* skeleton = m_skeleton.Get())
    {
        // The skeleton runtime has no hidden mark to set for a body out of view.
        skeleton->Update(dt, false);
        const String& eatEvent = GetParamValue(HashString("eat_event"));
        // An empty "eat_event" turns the swallowing off, since it must not match a frame without
        // an event. The event is cleared once handled, so that the next frame does not take it
        // again and restart the state.
        if (!skeleton->GetCurrentEvent().empty() && !eatEvent.empty() && skeleton->GetCurrentEvent() == eatEvent)
        {
            SetAnimationState(kEat);
            skeleton->ClearCurrentEvent();
            KrakenPlay(*this, "kraken_gulp");
        }
    }
    // The timer has no floor and keeps falling below 0, which CanAttack accepts. It starts at 0
    // and stands still during sleep, so a woken kraken owes no wait until ResetAttackCooldown is
    // called.
    m_attackTimer -= dt;
    if (!m_deathDone && !IsInState(kDie) && GetHealt() <= 0.0f)
        Die();
}

void Kraken::Die()
{
    m_deathDone = true;
    KrakenPlay(*this, "kraken_death");
    SetAnimationState(kDie);
    if (auto* drops = GetComponent<ResourceDropBehaviour>())
        drops->DropResources();
    // What the tentacles hold is let go first: the limbs' objects go, the held creatures stay.
    CollectTentacles(m_tentacleScratch);
    for (KrakenTentacles* tentacle : m_tentacleScratch)
        tentacle->ReleaseAll();
    // The children include the spawner that Start attached, so it goes together with the limbs.
    // The body itself is not destroyed here.
    for (Transform* child : GetTransform()->GetChildren())
        if (child)
            GameObject::Destroy(child->GetOwner());
    if (s_bossDeath)
        s_bossDeath(GetBestiaryName());
    StoreAchievements::SetAchievement(kAchievement);
}

// Fills a disc by walking an arc from the top row down to the middle and mirroring each row below
// the centre. The column through the centre goes out first, so the rows start at 1. When x grows
// but y stays, the same row is sent again, wider: with radius 9, row 9 goes out with x 1, then
// with x 2. Callers must tolerate these repeats.
void Kraken::CollectLairCells(const vec2i& centre, std::vector<vec2i>& out)
{
    out.clear();
    constexpr int32_t r = kLairRadius;
    for (int32_t dy = -r; dy <= r; ++dy)
        out.emplace_back(centre.x, centre.y + dy);
    int32_t x = 0;
    int32_t y = r;
    int32_t e = 2 - 2 * r;
    while (y >= 0)
    {
        // The arc can step past the radius: with radius 9, the step that leaves row 4 makes x 10,
        // and this brings it back to 9 for row 3.
        x = std::min(x, r);
        for (int32_t i = 1; i <= x; ++i)
        {
            out.emplace_back(centre.x + i, centre.y + y);
            out.emplace_back(centre.x - i, centre.y + y);
            // On the middle row the mirrored cells are the two just added, so they are left out.
            if (y != 0)
            {
                out.emplace_back(centre.x + i, centre.y - y);
                out.emplace_back(centre.x - i, centre.y - y);
            }
        }
        // The sign of e picks the step: along x alone, down in y alone, or both at once. Each
        // branch adds to e the change its own step causes, so the order of updating x, y and e
        // within a branch matters.
        if (e < 0 && 2 * (e + y) - 1 <= 0)
        {
            ++x;
            e += 2 * x + 1;
        }
        else if (e > 0 && 2 * (e - x) - 1 > 0)
        {
            --y;
            e += 2 * y + 1;
        }
        else
        {
            ++x;
            e += 2 * (x - y);
            --y;
        }
    }
}

void Kraken::CarveLair()
{
    World* world = GetWorld();
    if (!world)
        return;
    std::vector<vec2i> cells;
    CollectLairCells(GetTransform()->GetCell(), cells);
    for (const vec2i& cell : cells)
    {
        GroundShaping::CrashFrontAndBack(*world, cell);
        // Uncovering goes beyond the broken disc: a cell 9 from the centre also reveals its
        // surroundings, up to 9 + 2 = 11 cells out along an axis.
        RevealCellsInRadius(CellPos{cell.x, cell.y}, kRevealRadius, *world);
    }
}

bool Kraken::CanAttack() const
{
    if (!m_animation)
        return false;
    // A body that is swallowing or dying refuses even when the timer has run out.
    return m_attackTimer <= 0.0f && (IsInState(kIdle) || IsInState(kEatIdle));
}

void Kraken::CollectTentacles(std::vector<KrakenTentacles*>& out) const
{
    out.clear();
    m_componentScratch.clear();
    GetComponents(typeid(KrakenTentacles), m_componentScratch);
    // The unchecked cast relies on the search by type returning nothing but KrakenTentacles.
    for (GameBehaviour* behaviour : m_componentScratch)
        out.push_back(static_cast<KrakenTentacles*>(behaviour));
}

std::vector<KrakenTentacles*> Kraken::GetTentacles() const
{
    std::vector<KrakenTentacles*> out;
    CollectTentacles(out);
    return out;
}

void Kraken::Render()
{
    if (!m_awake || !Frustum::Instance()->IsRectVisible(GetSizeRect()))
        return;
    GameObject::Render();
    // At far zoom the components are still drawn by the call above; only the skeleton is left out.
    if (!m_skeleton || Scale::Instance()->IsFarZoom())
        return;
    ::Render* render = ::Render::InstanceIfExists();
    const IRenderWorld* view = IRenderWorld::Current();
    if (!render || !view)
        return;
    const IRenderWorld::View current = view->GetRenderView();
    const float zoom = Scale::GetZoom();
    const vec2f& position = GetTransform()->GetPosition();
    const float half = static_cast<float>(KrakenHalfBlock());
    // The camera offset is added in world units before the zoom: position 300, offset -100 and
    // zoom 0.5 give 100. The half block added to y is the same shift KrakenPart::Update uses,
    // which keeps limbs and drawn body together.
    const vec2f point((position.x + current.cameraOffset.x) * zoom,
                      (position.y + half + current.cameraOffset.y) * zoom);
    render->PushDrawer(kBodyLayer, render->NewDrawer<SpineSimplyDrawer>(m_skeleton.Get(), point, 1.0f, false, 0, 0),
                       Color4i(255, 255, 255, 255));
}

void Kraken::OnDestroy()
{
    // The animations were given a plain pointer to the skeleton, so each must drop it before the
    // reference below is released.
    const std::vector<Transform*>& children = GetTransform()->GetChildren();
    for (Transform* child : children)
        if (GameObject* object = child ? child->GetOwner() : nullptr)
            for (GameBehaviour* behaviour : object->GetBehaviours())
                if (auto* animation = dynamic_cast<AnimationBehaviour*>(behaviour))
                    animation->SetSkeleton(nullptr);
    if (m_animation)
        m_animation->SetSkeleton(nullptr);
    m_skeleton = Ref<SpineAnimationEntity>();
}

void Kraken::SaveState(IByteStream& stream)
{
    CreatureGameObject::SaveState(stream);
    FileUtils::WriteRaw8(stream, m_awake ? 1 : 0);
}

bool Kraken::LoadState(IByteStream& stream)
{
    if (!CreatureGameObject::LoadState(stream))
        return false;
    uint8_t awake = 0;
    // The byte is read in the place where SaveState writes it, after the base record; a stream
    // that ends before it fails the load.
    if (!FileUtils::ReadRaw8(stream, awake))
        return false;
    // Set directly and not through Wake, so a kraken saved awake does not carve its lair a second
    // time.
    m_awake = awake != 0;
    return true;
}
