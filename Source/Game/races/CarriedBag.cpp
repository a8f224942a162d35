// The bag of resources a goblin carries.
#include "Source/Game/races/CarriedBag.h"

#include "Source/Game/creatures/Creature.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/Sprite.h"
#include "core/PropertyEnum.h"

#include <cmath>

// Turns a list of resource ids into a small stack of icons on the carrier. The bone position,
// facing, colour and bob are read once; then each id is looked up, given a sprite, placed and
// drawn, and the sprite is put back upright. The place comes from the index in the list, so a
// skipped id leaves a gap and the icons after it do not move down.
void DrawCarriedBag(const Creature& carrier, const std::vector<int32_t>& carried, int32_t iconSize, const vec2f& offset,
                    const char* boneName)
{
    const Color4i* colour = carrier.GetColor();
    vec2f bone(0.0f, 0.0f);
    if (const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(carrier.GetAnimation(carrier.GetAnimationIndex())))
        bone = skeleton->GetBonePosition(boneName, carrier.GetFacing(), 1.0f);
    const bool left = carrier.GetFacing() < 0;
    const vec2f at = carrier.GetPosition();
    // One full wave takes 120 units of walking: x = 30 gives the sine of 90 degrees, 1 unit down,
    // and x = 90 gives 1 unit up.
    const float bob = std::sin(3.0f * at.x * 3.14159265f / 180.0f);
    for (size_t i = 0; i < carried.size(); ++i)
    {
        // An index outside the table has no icon.
        const VoduvResource* resource = VoduvResource::GetLinkedResource(carried[i]);
        if (!resource)
            resource = VoduvResource::Get(carried[i]);
        if (!resource)
            continue;
        Sprite* sprite = resource->sprites.size() > 1 && resource->properties.Has(1, Prop_light)
                             ? resource->sprites[1].Get()
                             : (resource->sprites.empty() ? resource->icon.Get() : resource->sprites[0].Get());
        if (!sprite || !sprite->GetImage())
            continue;
        vec2f point(at.x + offset.x + bone.x, at.y + offset.y + bone.y + bob);
        if (i == 1)
        {
            point.y -= 7.0f;
            point.x += left ? 1.0f : -1.0f;
        }
        else if (i == 2)
            point.y -= 14.0f;
        sprite->SetPosition(point);
        sprite->FitToSize(iconSize, true);
        // The mirroring negates the scale left by the fit, so it has to come after it.
        if (left)
            sprite->SetScale(vec2f(-sprite->engSprite::GetScale().x, sprite->engSprite::GetScale().y));
        sprite->SetAngle(left ? -15.0f : 15.0f);
        if (colour)
            sprite->SetColor(*colour);
        sprite->Draw(true);
        // The sprite belongs to the resource, so its next user would otherwise inherit this tilt,
        // mirroring and scale.
        sprite->SetAngle(0.0f);
        sprite->SetUniformScale(1.0f);
    }
}
