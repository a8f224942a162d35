// Dropped resources: their save record, the glow effect and the owner marker's time.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/GameSession.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"

namespace
{
uint32_t ResourceHash(const World* world, int32_t index)
{
    if (!world || index < 0 || static_cast<size_t>(index) >= world->GetResources().size())
        return 0;
    return world->GetResources()[static_cast<size_t>(index)].name.Hash();
}

uint32_t RecipeHash(World* world, int32_t index)
{
    if (!world || index < 0 || static_cast<size_t>(index) >= world->GetRecipes().size())
        return 0;
    return world->GetRecipes()[static_cast<size_t>(index)].name.Hash();
}

// The index of the resource whose name has the hash; -1 for none and for hash 0.
int32_t ResourceByHash(const World* world, uint32_t hash)
{
    if (!world || hash == 0)
        return -1;
    for (const VoduvResource& r : world->GetResources())
        if (r.name.Hash() == hash)
            return r.index;
    return -1;
}

int32_t RecipeByHash(World* world, uint32_t hash)
{
    if (!world || hash == 0)
        return -1;
    const std::vector<Recipe>& recipes = world->GetRecipes();
    for (size_t i = 0; i < recipes.size(); ++i)
        if (recipes[i].name.Hash() == hash)
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

DynamicEntity::DynamicEntity(int32_t resource, int32_t recipe) : m_resource(resource), m_recipe(recipe)
{
    SetDrawLayer(kDrawLayer);
    SetLayerMask(4);
    MarkGlowsChanged();
}

DynamicEntity::~DynamicEntity()
{
    // The glow is drawn by the entity alone: left running it would never end.
    StopGlowEffect();
    MarkGlowsChanged();
}

void DynamicEntity::OnDestroy()
{
    Entity::OnDestroy();
    MarkGlowsChanged();
}

void DynamicEntity::Update(float dt)
{
    if (GetThirdFlag() != 0)
        return;
    Entity::Update(dt);
    UpdateOwnerMarker(dt);
    UpdateGlowEffect();
}

bool DynamicEntity::IsGuardedForOthers() const
{
    return GameSession::IsNetworkGame() && !NetworkHelper::IsLocalPlayer(m_owner) && m_ownerOnlyTime > 0.0f;
}

Sprite* DynamicEntity::OwnerMarker()
{
    if (!m_ownerMarker && !m_markerFailed)
    {
        m_ownerMarker = Ref<Sprite>(new Sprite());
        if (!m_ownerMarker->SetImage(std::string(kOwnerMarkerImage)))
        {
            m_ownerMarker = Ref<Sprite>();
            m_markerFailed = 1;
        }
    }
    return m_ownerMarker.Get();
}

void DynamicEntity::UpdateOwnerMarker(float dt)
{
    if (!IsGuardedForOthers())
        return;
    Sprite* marker = OwnerMarker();
    if (!marker)
        return;
    m_ownerOnlyTime -= dt;
    if (m_ownerOnlyTime <= kOwnerMarkerFade && !m_markerFading)
    {
        m_markerFading = 1;
        marker->AddAnimation(new AniFadeOut(kOwnerMarkerFade));
    }
    marker->Update(dt);
    // Free for everyone now: this machine has to find the drop again.
    if (m_ownerOnlyTime <= 0.0f)
        m_ready = 0;
}

void DynamicEntity::UpdateGlowEffect()
{
    const World* world = GetWorld();
    const VoduvResource* resource = world ? world->GetResource(m_resource) : nullptr;
    const char* name = m_glow ? kGlowEffect : (resource && resource->HasProperty(Prop_shine) ? kShineEffect : nullptr);
    if (!name)
    {
        StopGlowEffect();
        return;
    }
    Effecter* effects = Effecter::InstanceIfExists();
    if (!effects)
        return;
    const vec2f& position = GetTransform()->GetPosition();
    if (effects->IsAlive(m_glowEffect))
        effects->SetPosition(m_glowEffect, position);
    else
        // Drawn by the entity itself (Draw), in the light it makes of its own.
        m_glowEffect = effects->Play(name, &position, true, true, 0.0f, kEffectLayer, 0.0f, false, false, 0.0f, 0.0f);
}

void DynamicEntity::StopGlowEffect()
{
    if (m_glowEffect < 0)
        return;
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->StopWithFade(m_glowEffect, 3, static_cast<int32_t>(Effecter::kDefaultExtraTime));
    m_glowEffect = -1;
}

void DynamicEntity::SetGlow(bool glow)
{
    m_glow = glow ? 1 : 0;
    MarkGlowsChanged();
}

void DynamicEntity::MoveFields(RecordIo& io)
{
    int32_t drawLayer = GetDrawLayer();
    io.Byte(m_landed).Float(m_velocity.x).Float(m_velocity.y).Float(m_friction);
    io.Byte(m_active).Byte(m_collectBlocked);
    io.Int(m_collectState).Byte(m_glow).Byte(m_wakeOnChange).Int(drawLayer);
    io.Float(m_lifeTime).Float(m_fadeTime);
    io.Byte(m_gravity).Byte(m_bounce).Float(m_spin).Byte(m_rotateWithVelocity);
    io.Float(m_acceleration.x).Float(m_acceleration.y);
    io.Byte(m_ready).Byte(m_hatchEnabled, SaveVersion::kDroppedHatch).Int(m_amount, SaveVersion::kDroppedAmount);
    if (io.Ok())
        SetDrawLayer(drawLayer);
}

void DynamicEntity::SaveState(IByteStream& stream)
{
    World* world = GetWorld();
    RecordIo io = RecordIo::Writer(stream);
    int32_t resourceHash = static_cast<int32_t>(ResourceHash(world, m_resource));
    int32_t recipeHash = static_cast<int32_t>(RecipeHash(world, m_recipe));
    io.Int(resourceHash).Int(recipeHash);
    MoveFields(io);
    int32_t loadMarker = -1;
    int32_t count = static_cast<int32_t>(m_contents.size());
    io.Int(loadMarker).Int(count);
    for (int32_t content : m_contents)
    {
        int32_t hash = static_cast<int32_t>(ResourceHash(world, content));
        io.Int(hash);
    }
    int32_t marker = kRecordMarker;
    io.Int(marker);
    Entity::SaveState(stream);
}

bool DynamicEntity::LoadState(IByteStream& stream)
{
    World* world = GetWorld();
    RecordIo io = RecordIo::Reader(stream);
    int32_t resourceHash = 0, recipeHash = 0;
    if (!io.Int(resourceHash).Int(recipeHash).Ok())
        return false;
    if (const int32_t found = ResourceByHash(world, static_cast<uint32_t>(resourceHash)); found >= 0)
        m_resource = found;
    if (const int32_t found = RecipeByHash(world, static_cast<uint32_t>(recipeHash)); found >= 0)
        m_recipe = found;
    MoveFields(io);
    MarkGlowsChanged();
    if (!io.Int(m_loadMarker).Ok())
        return false;
    if (FileUtils::GetLoadVersion() >= SaveVersion::kDroppedContents)
    {
        int32_t count = 0;
        if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 4))
            return false;
        m_contents.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t hash = 0;
            if (!io.Int(hash).Ok())
                return false;
            if (const int32_t found = ResourceByHash(world, static_cast<uint32_t>(hash)); found >= 0)
                m_contents.push_back(found);
        }
    }
    int32_t marker = 0;
    if (!io.Int(marker).Ok())
        return false;
    return Entity::LoadState(stream);
}

void DynamicEntity::SetRandomSpeed()
{
    m_velocity = vec2f(Random::Float() * 160.0f - 80.0f, Random::Float() * 160.0f - 80.0f);
    m_landed = 0;
}

void DynamicEntity::FlyTo(const vec2f& target, float seconds)
{
    (void)seconds;
    SetPosition(target);
}
