// The behaviour-based mob: its definition, its difficulty, its frame, its drawing and its record.
#include "Source/Game/creatures/MobGameObject.h"

#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MobTargetUI.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// A "params" number: the default when it is missing or reads as 0.
float MobParamOr(const MobGameObject& mob, const char* name, float fallback)
{
    // A definition cannot ask for 0 this way: an "attack" of 0 gives Instantiate's default of 0.5.
    const String& text = mob.GetParamValue(HashString(name));
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    return value != 0.0f ? value : fallback;
}

// The children of one element of the definition as (hashed key, value): the key is the child's
// element name, or its key attribute when one is given.
void ReadMobMap(const TiXmlElement* definition, const char* path, const char* keyAttribute, const char* valueAttribute,
                std::map<uint32_t, String>& out)
{
    // Emptied first, so that reading a definition again leaves no keys from the earlier one.
    out.clear();
    for (const TiXmlElement* child : XmlParam::ReadChildren(definition, path))
    {
        const char* key = keyAttribute ? child->Attribute(keyAttribute) : child->Value();
        const char* value = child->Attribute(valueAttribute);
        // A repeated key keeps its last value, and a child without the value attribute is stored
        // as empty text.
        if (key)
            out[HashString(key).Hash()] = String(value ? value : "");
    }
}

const String& MobEmptyText()
{
    // Static, because GetParamValue returns a reference that must outlive the call.
    static const String s_empty;
    return s_empty;
}
} // namespace

MobGameObject::MobGameObject()
{
    SetLayerMask(GetLayerMask() | 0x8 | 0x10);
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->AddActive(this);
}

MobGameObject::~MobGameObject()
{
    // OnDestroy leaves the registry too; this covers a mob deleted without it, so that no dangling
    // pointer stays listed.
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
}

const String& MobGameObject::GetParamValue(const HashString& name) const
{
    const auto found = m_params.find(name.Hash());
    return found != m_params.end() ? found->second : MobEmptyText();
}

void MobGameObject::Instantiate()
{
    CreatureGameObject::InstantiateDefinition();
    float height = 60.0f;
    if (const TiXmlElement* definition = FindDefinition())
    {
        // The maps come before the numbers: MobParamOr looks its values up in m_params.
        ReadMobMap(definition, "params", nullptr, "value", m_params);
        ReadMobMap(definition, "animations", "name", "ani", m_animations);
        ReadMobMap(definition, "sounds", nullptr, "value", m_sounds);

        // A record that carried the maximum health keeps it: the definition's value would undo the
        // difficulty the mob was scaled by when it was made.
        if (!m_maxHealthLoaded)
            SetMaxHealt(MobParamOr(*this, "healt", 10.0f));
        m_shotTime = MobParamOr(*this, "shot_time", 1.0f);
        SetDamage(MobParamOr(*this, "attack", 0.5f));
        m_walkSpeed = MobParamOr(*this, "walk_speed", 50.0f);
        // A mob read from a save keeps the health its record gave it.
        const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
        // Has to follow the maximum, which it copies. A record saved before set-up counts as a new
        // mob here, although it came from a save.
        if (m_recordBeforeSetUp || (!IsLoadedFromSave() && !(objects && objects->IsLoading())))
            SetHealt(GetMaxHealt());

        const float width = MobParamOr(*this, "width", 60.0f);
        height = MobParamOr(*this, "height", 60.0f);
        const Config* config = Config::InstanceIfExists();
        const int32_t half = (config ? config->blocksize : 60) / 2;
        // Keeps the pivot half a block from the far edge of a tall mob. With blocks of 60, a
        // height of 120 gives 1 - 30/120 = 0.75, which leaves 30 beyond the pivot; a height of 60
        // is not above 2 * 30 and takes the centre, which leaves 30 too.
        const float pivotY = height > 2.0f * static_cast<float>(half) ? 1.0f - static_cast<float>(half) / height : 0.5f;
        BBox& size = GetSizeRect();
        size.SetPivot(0.5f, pivotY);
        size.SetSize(width, height);
        size.SetPosition(GetTransform()->GetPosition());

        // Cleared first, so a definition without "spine", or a missing animator, leaves the mob
        // with no skeleton; Update and Render allow for that.
        m_skeleton = Ref<SpineAnimationEntity>();
        if (SpineAnimator* animator = SpineAnimator::InstanceIfExists())
        {
            const String& spine = GetParamValue(HashString("spine"));
            if (!spine.empty())
                m_skeleton = animator->CreateEntityByName(spine, 1);
            const String& skin = GetParamValue(HashString("skin"));
            if (m_skeleton && !skin.empty())
                m_skeleton->SetSkinByName(skin);
        }

        auto* drops = new ResourceDropBehaviour();
        AddComponent(drops);
        drops->LoadResources(definition);
    }
    // Half the height away from the position: -60 for a height of 120, and -30 when no definition
    // was found and the height is still 60.
    MobTargetUI::Attach(*this, vec2f(0.0f, -height * 0.5f), 40.0f);
}

void MobGameObject::ApplyDifficulty(const std::vector<std::pair<float, float>>& table, int32_t difficulty)
{
    // The negative test comes before the cast to an unsigned type. An index outside the table
    // leaves the mob unscaled.
    if (difficulty < 0 || static_cast<size_t>(difficulty) >= table.size())
        return;
    const auto& [attackFactor, healthFactor] = table[static_cast<size_t>(difficulty)];
    // The maximum is scaled first and health is then filled from it: 10 with a factor of 1.5 makes
    // both 15. Each call multiplies again, so a second one would compound the factors.
    SetMaxHealt(healthFactor * GetMaxHealt());
    SetHealt(GetMaxHealt());
    SetDamage(GetDamage() * attackFactor);
}

void MobGameObject::Start()
{
    // The saved maximum health already contains the difficulty factor. A record from before set-up
    // does not, so that mob goes on to be scaled.
    if (IsLoadedFromSave() && !m_recordBeforeSetUp)
        return;
    if (MonstersManager* monsters = MonstersManager::InstanceIfExists())
        ApplyDifficulty(monsters->GetDifficultyTable(), MonstersManager::GetDifficultyIndex());
}

void MobGameObject::Update(float dt)
{
    CreatureGameObject::Update(dt);
    if (m_skeleton)
        // The skeleton runtime has no hidden mark yet to set for a mob out of view; it steps
        // as its own rules say.
        m_skeleton->Update(dt, false);
    // The exact comparison works because an unlimited life is never counted down. Setting a life
    // time of exactly 999 therefore also means unlimited.
    if (m_lifeTime != kUnlimitedLife)
    {
        m_lifeTime -= dt;
        if (m_lifeTime <= 0.0f)
            GameObject::Destroy(this);
    }
    // The checks below only bring health to 0, so a dead mob can skip them. The skeleton and the
    // life time above still advance for it.
    if (GetHealt() <= 0.0f)
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i& cell = GetTransform()->GetCell();
    if (m_diesWhenBlocked && world && world->IsCellBlocked(cell.x, cell.y, true, false, InvalidCellPosition))
        SetHealt(0.0f);
    const vec2f& position = GetTransform()->GetPosition();
    if (world && (cell.x < 0 || cell.x > world->GetWidth() || cell.y < 0 || cell.y > world->GetHeight()))
        SetHealt(0.0f);
    if (position.x < 0.0f || position.y < -1000.0f)
        SetHealt(0.0f);
}

float MobGameObject::GetDrawAlpha() const
{
    if (m_lifeTime == kUnlimitedLife)
        return m_colour.a;
    // A limited life ignores the colour's own alpha: 2 seconds or more left gives 1, 1 second
    // gives 0.5, and an overrun clamps to 0.
    return std::clamp(m_lifeTime, 0.0f, 2.0f) * 0.5f;
}

void MobGameObject::Render()
{
    if (!Frustum::Instance()->IsRectVisible(GetSizeRect()))
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i& cell = GetTransform()->GetCell();
    if (world && world->IsCellHidden(cell.x, cell.y))
        return;
    // Comes before the zoom test, so the behaviours still draw when the view is too far out for
    // the skeleton.
    GameObject::Render();
    const float zoom = Scale::GetZoom();
    if (zoom <= Scale::kDetailZoomAbove || !m_skeleton)
        return;
    // Stored in the mob's colour, so GetColor reports the faded alpha from here on.
    m_colour.a = GetDrawAlpha();
    ::Render* render = ::Render::InstanceIfExists();
    const IRenderWorld* view = IRenderWorld::Current();
    if (!render || !view)
        return;
    const IRenderWorld::View current = view->GetRenderView();
    const vec2f& position = GetTransform()->GetPosition();
    // Whole-number division: a cell size of 61 gives 30. The shift is added before the zoom, so it
    // scales with the view.
    const float half = static_cast<float>(current.cellSize / 2);
    const vec2f point((position.x + current.cameraOffset.x) * zoom,
                      (position.y + half + current.cameraOffset.y) * zoom);
    // Truncates, then clamps: 0.5 becomes 127, and a channel above 1 stays at 255.
    const auto toByte = [](float v) { return std::clamp(static_cast<int32_t>(v * 255.0f), 0, 255); };
    const Color4i tint(toByte(m_colour.r), toByte(m_colour.g), toByte(m_colour.b), toByte(m_colour.a));
    render->PushDrawer(
        kDrawLayer, render->NewDrawer<SpineSimplyDrawer>(m_skeleton.Get(), point, 1.0f, m_facing < 0.0f, 0, 0), tint);
}

void MobGameObject::OnDestroy()
{
    // Update and Render test this reference, so either may still run afterwards without a
    // skeleton.
    m_skeleton = Ref<SpineAnimationEntity>();
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    MarkDead();
}

void MobGameObject::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    IEnemyBase::ApplyDamage(attacker, amount, kind);
    // Only the number changes here; nothing is destroyed or dropped when health reaches 0.
    SetHealt(std::max(0.0f, GetHealt() - amount));
}

SpineAnimationEntity* MobGameObject::GetSpineEntity() { return m_skeleton.Get(); }

void MobGameObject::DropResources()
{
    // Null for a mob whose definition was not found, since Instantiate adds the behaviour only
    // with one.
    if (auto* drops = GetComponent<ResourceDropBehaviour>())
        drops->DropResources();
}

void MobGameObject::SaveState(IByteStream& stream)
{
    float health = GetHealt();
    float maxHealth = GetMaxHealt();
    String kind = GetCreatureName();
    // LoadState reads these fields in the same order, ahead of the base record; change both
    // together.
    RecordIo::Writer(stream).Float(health).Float(maxHealth).Text(kind);
    CreatureGameObject::SaveState(stream);
}

bool MobGameObject::LoadState(IByteStream& stream)
{
    // Starting from the current values leaves the maximum as it is when the file is too old to
    // carry one.
    float health = GetHealt();
    float maxHealth = GetMaxHealt();
    String kind;
    // A failed read returns before anything is assigned, so the mob keeps its state.
    if (!RecordIo::Reader(stream).Float(health).Float(maxHealth, SaveVersion::kMobMaxHealth).Text(kind).Ok())
        return false;
    SetHealt(health);
    SetMaxHealt(maxHealth);
    const bool carriesMaximum = FileUtils::GetLoadVersion() >= SaveVersion::kMobMaxHealth;
    // These two flags steer Instantiate and Start, and at most one is set. A saved maximum of 15
    // is kept and not scaled again; a saved 0 means set up as new; an older file sets neither, so
    // the maximum comes from the definition while health stays as recorded.
    m_recordBeforeSetUp = carriesMaximum && maxHealth <= 0.0f;
    m_maxHealthLoaded = carriesMaximum && !m_recordBeforeSetUp;
    SetCreatureName(kind);
    return CreatureGameObject::LoadState(stream);
}
