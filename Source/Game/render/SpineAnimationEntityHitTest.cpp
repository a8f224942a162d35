// The point test of a skeleton instance: what its shown slots show, placed as the skeleton is drawn.
#include "Source/Game/render/SpineAnimationEntity.h"

#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonRecords.h"
#include "Tarnex/libs/skeleton/Slot.h"
#include "Tarnex/libs/skeleton/WorldVertices.h"
#include "framework/engMatrix.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
// Attachments with more vertex values than this are not tested (as they are not drawn).
constexpr int kHitMaxVertexValues = 1000;

// Slot names compare without letter case, as the slot settings do.
bool SameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal would otherwise read past a shorter b. The
    // casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Even-odd rule over the polygon's corners.
bool InsidePolygon(const vec2f* corners, int count, const vec2f& point)
{
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is counted too.
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const vec2f& a = corners[i];
        const vec2f& b = corners[j];
        // The first condition holds only when the edge's ends lie on different sides of the
        // point's height, so the division is never by zero. In a square from 0,0 to 10,10 the
        // point 5,5 crosses the edge at x 10 but not the one at x 0: one flip, inside.
        if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool InsideBounds(const vec2f* corners, int count, const vec2f& point)
{
    if (count < 1)
        return false;
    vec2f low = corners[0], high = corners[0];
    for (int i = 1; i < count; ++i)
    {
        low = vec2f(std::min(low.x, corners[i].x), std::min(low.y, corners[i].y));
        high = vec2f(std::max(high.x, corners[i].x), std::max(high.y, corners[i].y));
    }
    // The edges of the box count as inside.
    return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y;
}
} // namespace

int32_t SpineAnimationEntity::HitTest(int32_t kind, const vec2f& point, const vec2f& p, float scale, bool mirror,
                                      float angle, std::string_view slotName)
{
    if (kind != kHitTestPoint || !EnsureLoaded() || !m_skeleton)
        return 0;
    // The placement of DrawSlots, at the given scale.
    const bool mirrored = mirror != m_resource->mirror;
    // These signs and the offset rule must stay in step with DrawSlots, or clicks would miss what
    // is seen. The scale is the caller's argument here, not m_scale.
    const float sm = mirror ? -1.0f : 1.0f;
    const float sM = mirrored ? -1.0f : 1.0f;
    const float s = m_resource->scale * scale;
    vec2f o(m_animationSettings.offsetX, m_animationSettings.offsetY);
    if (o.x == 0.0f && o.y == 0.0f)
        o = m_resource->offset;
    const vec2f origin(p.x + m_drawOffset.x, p.y + m_drawOffset.y);
    const vec2f position(origin.x + sm * o.x * s, origin.y + o.y * s);
    const engMatrix transform = engMatrix::FromTransform(position, angle, vec2f(sM * s, s));

    // Static buffers keep large arrays off the stack but are shared by all calls, so the test must
    // not run on two threads at once.
    static std::array<float, kHitMaxVertexValues> vertices;
    static std::array<vec2f, kHitMaxVertexValues / 2> corners;
    // Slots are taken in the skeleton's own order rather than draw order, which makes no
    // difference as the answer is only whether something was hit. Attached children are not
    // tested.
    for (const Skel::Slot& slot : m_skeleton->GetSlots())
    {
        if (!slot.data || !slot.bone)
            continue;
        // An empty name tests all slots.
        if (!slotName.empty() && !SameName(slot.data->name, slotName))
            continue;
        const int32_t k = slot.data->index;
        // A hidden slot cannot be hit, while one without a setting counts as shown.
        if (k >= 0 && static_cast<size_t>(k) < m_slotSettings.size() && !m_slotSettings[static_cast<size_t>(k)].visible)
            continue;
        const Skel::Attachment* attachment = slot.GetAttachment().get();
        if (!attachment)
            continue;
        // A region takes its picture's size as it does when drawn.
        if (attachment->GetType() == Skel::AttachmentType::Region)
            SpineAttachmentLoader::PreparedRegionImage(
                const_cast<Skel::RegionAttachment&>(static_cast<const Skel::RegionAttachment&>(*attachment)));
        // The result counts values, not points, so it is halved below; the capacity is passed
        // along to match the buffer.
        const int length = Skel::ComputeSlotWorldVertices(slot, vertices.data(), kHitMaxVertexValues);
        const int count = length / 2;
        if (count < 1)
            continue;
        for (int v = 0; v < count; ++v)
            corners[static_cast<size_t>(v)] = transform.TransformPoint(
                vec2f(vertices[static_cast<size_t>(v * 2)], vertices[static_cast<size_t>(v * 2 + 1)]));
        // A bounding box is tested by its exact outline and needs at least 3 corners. Pictures use
        // the upright box around their placed corners, so a region turned by 45 degrees is also
        // hit in the empty corners of that box.
        const bool hit = attachment->GetType() == Skel::AttachmentType::BoundingBox
                             ? count >= 3 && InsidePolygon(corners.data(), count, point)
                             : InsideBounds(corners.data(), count, point);
        if (hit)
            return 1;
    }
    return 0;
}
