// World entities: construction as world-owned objects, the entity record in its two layouts, and
// the view tests.
#include "Source/Game/objects/Entity.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/ObjectServices.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"

// Joins a game object to a network identity and stores both as one record, which LoadState must
// read in exactly the order SaveState writes it. Placement calls pass on to the transform and size
// calls to the size rectangle, while OnDestroy only marks the entity for its owning lists.
Entity::Entity() : GameObject(false, true) { SetExternallyOwned(true); }

void Entity::OnDestroy() { m_finished = 1; }

void Entity::SaveState(IByteStream& stream)
{
    BaseIdentifierItem::SaveState(stream);
    RecordIo io = RecordIo::Writer(stream);
    io.Byte(m_thirdFlag).Byte(m_firstFlag).Byte(m_secondFlag);
    GameObject::SaveState(stream);
}

bool Entity::LoadState(IByteStream& stream)
{
    if (!BaseIdentifierItem::LoadState(stream))
        return false;
    RecordIo io = RecordIo::Reader(stream);
    // The third flag follows the identity in both layouts, so it is read before the version
    // decides between them.
    if (!io.Byte(m_thirdFlag).Ok())
        return false;
    if (GetIdentifier() == 0)
        SetIdentifier(MakeIdentifier());
    if (FileUtils::GetLoadVersion() >= SaveVersion::kEntityObjectPart)
        return io.Byte(m_firstFlag).Byte(m_secondFlag).Ok() && GameObject::LoadState(stream);

    // The older layout: position, size and the two flags stand here, and no game-object part.
    vec2f position;
    vec2f size;
    int32_t dropped = 0;
    // Here the first flag stands between position and size; the closing integer is read only to
    // move the stream past the record.
    if (!io.Float(position.x)
             .Float(position.y)
             .Byte(m_firstFlag)
             .Float(size.x)
             .Float(size.y)
             .Byte(m_secondFlag)
             .Int(dropped)
             .Ok())
        return false;
    // Applied only after all reads succeeded, so a record cut short here leaves position and size
    // untouched, though flags may already have changed.
    GetTransform()->SetPosition(position);
    GetSizeRect().SetSize(size);
    return true;
}

void Entity::SetPosition(const vec2f& position) { GetTransform()->SetPosition(position); }

void Entity::SetPosition(float x, float y) { GetTransform()->SetPosition(x, y); }

void Entity::SetCell(const vec2i& cell) { GetTransform()->SetCell(cell); }

void Entity::SetCell(int32_t x, int32_t y) { GetTransform()->SetCell(x, y); }

void Entity::DrawOverlay(float x, float y)
{
    (void)x;
    (void)y;
}

void Entity::OnTick(float elapsed) { (void)elapsed; }

bool Entity::IsVisible() { return ObjectServices::IsRectVisible(GetSizeRect()); }

void Entity::SetSize(float width, float height) { GetSizeRect().SetSize(width, height); }

String Entity::GetItemName() { return String(); }

void Entity::Translate(const vec2f& delta) { GetTransform()->Translate(delta); }

bool Entity::IsNearView()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return false;
    const float width = static_cast<float>(world->GetScreenWidth());
    const vec2f centre = world->ScreenToWorld(width / 2.0f, static_cast<float>(world->GetScreenHeight()) / 2.0f);
    const vec2f& position = GetTransform()->GetPosition();
    const float dx = position.x - centre.x;
    const float dy = position.y - centre.y;
    // Squares avoid the root: with a screen 800 wide, offsets of 500 and 600 give 610000, below
    // 640000, so the entity is near; 600 and 600 give 720000 and it is not.
    return dx * dx + dy * dy < width * width;
}
