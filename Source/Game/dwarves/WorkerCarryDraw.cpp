// The carried units drawn on the dwarf's back, at the skeleton's resource slot: stacked upwards
// along the slot's rotation, tilted away from the facing and lit like the world around them.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/World.h"
#include "core/Color4i.h"
#include "core/PropertyEnum.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each unit sits this many units above the one below.
constexpr float kUnitStep = 7.0f;
// A unit is never wider than this share of the dwarf.
constexpr float kUnitWidthShare = 0.55f;
constexpr float kUnitTilt = 15.0f;
} // namespace

std::vector<Worker::CarriedUnitPlace> Worker::PlaceCarriedUnits(const vec2f& point, float rotation) const
{
    std::vector<CarriedUnitPlace> places;
    const size_t count = CountDrawnUnits();
    const float radians = rotation * 3.14159265f / 180.0f;
    const bool left = AI::GetFacing() < 0;
    for (size_t i = 0; i < count; ++i)
    {
        const float up = -kUnitStep * static_cast<float>(i + 1);
        // The offset (0, up) turned by the slot's rotation.
        const vec2f offset(-up * std::sin(radians), up * std::cos(radians));
        places.push_back({m_record.carried[i], point + offset, left ? -kUnitTilt : kUnitTilt, left});
    }
    return places;
}

// The draw callback of the skeleton's resource slot: each unit's icon
// (the second picture of a resource that gives light), at most 0.55 of the dwarf's width,
// tinted with the world's light there.
void Worker::DrawCarriedResources(const vec2f& point, float rotation)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    engDraw* draw = engDraw::Instance();
    if (!draw)
        return;
    const Color4i given = draw->GetColor();
    // The point is in view units (the screen point over the zoom): the world's light is asked at
    // the world point under it.
    const vec2f camera = world ? world->GetRenderView().cameraOffset : vec2f(0.0f, 0.0f);
    const float widest = kUnitWidthShare * static_cast<float>(GetWidth());
    for (const CarriedUnitPlace& place : PlaceCarriedUnits(point, rotation))
    {
        const VoduvResource* resource = VoduvResource::Get(place.resource);
        if (!resource)
            continue;
        qoMPImage* image = resource->GetImage(0);
        if (resource->HasProperty(Prop_light) && resource->GetImageCount() > 1)
            if (qoMPImage* second = resource->GetImage(1))
                image = second;
        if (!image || !image->Precache())
            continue;
        const vec2i own = image->GetSize();
        vec2f size(static_cast<float>(own.x), static_cast<float>(own.y));
        if (size.x > widest && size.x > 0.0f)
            size = vec2f(widest, size.y * widest / size.x);
        if (world)
        {
            const Color3i light = world->GetDynamicLightColor(place.position - camera);
            draw->SetColor(Color4i(light.r, light.g, light.b, given.a));
        }
        ::Render::DrawImageNowAt(place.position, size, place.mirrored, place.tilt, image, true);
    }
    draw->SetColor(given);
}
