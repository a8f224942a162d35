// Drawing a skeleton instance: its slots in draw order as coloured quads (regions) and triangles
// (meshes), the skeletons attached at its slots, and the slot listeners told where their slot is.
#include "Source/Game/render/SpineAnimationEntity.h"

#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"
#include "Tarnex/libs/skeleton/Slot.h"
#include "Tarnex/src/IEngine.h"
#include "core/Color4i.h"
#include "core/Container.h"
#include "core/IContainer.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engQuad.h"

#include <algorithm>

namespace
{
// Meshes with more vertex values than this are not drawn.
constexpr int kSpineMaxVertexValues = 1000;
// A vertex takes two values, x and y, so 1000 values make at most 500 vertices. The vertices array
// is indexed by value, light and lightDone by vertex.
constexpr int kSpineMaxVertices = kSpineMaxVertexValues / 2;

// Scratch memory of every draw (drawing runs on the main thread only).
struct SpineDrawScratch
{
    float vertices[kSpineMaxVertexValues];
    uint32_t light[kSpineMaxVertices];
    // Tells which entries of light belong to the mesh being drawn. The scratch is shared by all
    // meshes, so the marks must be cleared before each one or it would show another mesh's light.
    bool lightDone[kSpineMaxVertices];
};
SpineDrawScratch g_spineScratch;

float SpineClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

Color4f SpineClamped(const Color4f& c)
{
    return Color4f(SpineClamp01(c.r), SpineClamp01(c.g), SpineClamp01(c.b), SpineClamp01(c.a));
}

Color4f SpineTimes(const Color4f& a, const Color4f& b) { return Color4f(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// A 0-1 channel as 0-255: times 255, cut toward zero, clamped (NaN gives 0), as Color4i does.
int32_t SpineByte(float v)
{
    const float scaled = v * 255.0f;
    // The comparison is negated because NaN fails every comparison and so also ends here, before
    // the cast to an integer, which is undefined for NaN.
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<int32_t>(std::min(scaled, 255.0f));
}

uint32_t SpinePack(int32_t r, int32_t g, int32_t b, int32_t a)
{
    // From the high byte down: alpha, red, green, blue. Red 255, green 128, blue 0 and alpha 255
    // give 0xFFFF8000. Each channel must already be 0 to 255, as nothing is masked and a larger
    // one would spill into its neighbour's bits.
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

uint32_t SpinePacked(const Color4f& c)
{
    return SpinePack(SpineByte(c.r), SpineByte(c.g), SpineByte(c.b), SpineByte(c.a));
}

// A lit channel goes from 0-255 to a 0-1 float and back; the table holds the result of that round
// trip for every value, so that the per-vertex light costs no conversions.
struct SpineRoundTrip
{
    SpineRoundTrip()
    {
        // The division is done in double and then narrowed to float, and SpineByte cuts rather
        // than rounds, so a value may come back one lower. Simplifying the expression could change
        // lit colours by one step.
        for (int32_t x = 0; x < 256; ++x)
            bytes[x] = static_cast<uint8_t>(SpineByte(static_cast<float>(x / 255.0)));
    }
    uint8_t bytes[256];
};
const SpineRoundTrip g_spineRoundTrip;

int32_t SpineLightChannel(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A (0-1) times the world light at a screen point, as 0-255 channels; white light without a world.
Color4i SpineLit(const Color4f& a, const vec2f& screenPoint)
{
    IRenderWorld* world = IRenderWorld::Current();
    const int32_t r = SpineByte(a.r), g = SpineByte(a.g), b = SpineByte(a.b), alpha = SpineByte(a.a);
    const uint8_t* trip = g_spineRoundTrip.bytes;
    if (!world)
        return Color4i(r, g, b, alpha);
    const Color3i light = world->GetRenderLight(world->RenderScreenToWorld(screenPoint));
    // Both factors are within 0 to 255, so the product over 255 is a valid table index: red 200
    // under light 128 gives 25600 / 255 = 100. Alpha takes the same round trip but is not dimmed
    // by the light.
    return Color4i(trip[r * SpineLightChannel(light.r) / 255], trip[g * SpineLightChannel(light.g) / 255],
                   trip[b * SpineLightChannel(light.b) / 255], trip[alpha]);
}

void SpineOutline(const vec2f* corners, int count)
{
    engDraw* draw = engDraw::Instance();
    draw->SetColor(Color4i(255, 255, 255, 255));
    // The remainder closes the shape: with 4 corners the last line runs from corner 3 back to
    // corner 0.
    for (int i = 0; i < count; ++i)
        draw->DrawLine(corners[i], corners[(i + 1) % count]);
}
} // namespace

void SpineAnimationEntity::Draw(const vec2f& p, bool mirror, float angle)
{
    if (!EnsureLoaded())
        return;
    // A call that finds the count below 1 only raises it and draws nothing; starting from 0, the
    // next call is the first to draw.
    if (m_drawCount < 1)
    {
        ++m_drawCount;
        return;
    }
    if (!m_skeleton)
        return;
    engDraw* draw = engDraw::Instance();
    // The current draw colour is an input of DrawSlots, which reads it as the caller's tint, and
    // is also overwritten there for each picture. Putting it back keeps one skeleton's last colour
    // from tinting whatever is drawn next.
    const Color4i before = draw->GetColor();
    DrawSlots(p, mirror, angle);
    draw->SetColor(before);
}

void SpineAnimationEntity::DrawSlots(const vec2f& p, bool m, float a)
{
    engDraw* draw = engDraw::Instance();
    const Color4i c = draw->GetColor();
    const float drawAlpha = static_cast<float>(c.a) / 255.0f;
    // Under world light the caller's red, green and blue are replaced by white, since the light
    // sampled later takes their place.
    const Color4f tint = m_worldLit ? Color4f(1.0f, 1.0f, 1.0f, 1.0f) : Color4f::FromColor4i(c);
    // Two mirrorings cancel out: a resource that is itself mirrored, drawn with m set, is not
    // flipped. sM flips the skeleton's own shape, while sm follows only the caller's flag and
    // places the offset.
    const bool mirrored = m != m_resource->mirror;
    const float sm = m ? -1.0f : 1.0f;
    const float sM = mirrored ? -1.0f : 1.0f;
    const float scale = m_resource->scale * m_scale;
    // An offset of exactly 0, 0 counts as not set and falls back to the resource's, so the
    // settings cannot ask for a zero offset when the resource has another.
    vec2f o(m_animationSettings.offsetX, m_animationSettings.offsetY);
    if (o.x == 0.0f && o.y == 0.0f)
        o = m_resource->offset;
    const vec2f origin(p.x + m_drawOffset.x, p.y + m_drawOffset.y);
    // Only the x offset changes side. With origin x 100, offset 10 and scale 2 the skeleton stands
    // at 120, or at 80 when m is set.
    const vec2f position(origin.x + sm * o.x * scale, origin.y + o.y * scale);
    const engMatrix transform = engMatrix::FromTransform(position, a, vec2f(sM * scale, scale));
    const Color4f e(m_color.r, m_color.g, m_color.b, m_color.a * drawAlpha);

    Skel::Skeleton& skeleton = *m_skeleton;
    const std::vector<Skel::Slot*>& order = skeleton.GetDrawOrder();
    const int32_t slotCount = static_cast<int32_t>(order.size());
    // The last index is inclusive and anything below 1 means no limit. With 10 slots, a last index
    // of 5 gives an end of 6, so positions up to 5 are drawn; 0 draws to the end rather than the
    // first slot alone.
    const int32_t end = m_lastDrawIndex < 1 ? slotCount : std::min(m_lastDrawIndex + 1, slotCount);
    IEngine* engine = engGetEngine();
    for (int32_t i = std::max(m_firstDrawIndex, 0); i < end; ++i)
    {
        Skel::Slot* slot = order[static_cast<size_t>(i)];
        if (!slot)
            return;
        // The slot's fixed index in the skeleton data, not its position i in the draw order, which
        // may differ. Settings, children and listeners are all matched by k, while the first and
        // last draw index apply to i.
        const int32_t k = slot->data->index;
        const SlotSetting* setting = k >= 0 && static_cast<size_t>(k) < m_slotSettings.size()
                                         ? &m_slotSettings[static_cast<size_t>(k)]
                                         : nullptr;
        // Leaving here also skips the slot's attached children and its listeners, not just its
        // picture.
        if (setting && !setting->visible)
            continue;
        const Skel::Bone& bone = *slot->bone;

        // Children come before the slot's own attachment and therefore lie behind it. Their Draw
        // may use the shared scratch memory, which is harmless here because this slot's mesh is
        // computed only afterwards.
        for (AttachedChild& child : m_children)
        {
            if (child.slotIndex != k || !child.child)
                continue;
            // A child takes its tint and alpha from the current draw colour, so this is how the
            // parent's colour and fading reach it.
            draw->SetColor(Color4i::FromColor4f(e));
            // Only the instance scale is passed on, without the resource's, because the child
            // multiplies by the scale of its own resource.
            child.child->SetScale(m_scale);
            child.child->Draw(vec2f(origin.x + sm * bone.worldX * scale, origin.y + bone.worldY * scale), m,
                              bone.worldRotation * sm);
        }

        bool drawSlot = true;
        for (SlotListener& listener : m_slotListeners)
        {
            if (listener.slotIndex != k)
                continue;
            // Lives only for this turn of the loop, so a listener must not keep the pointer.
            // Nothing is read back from it: what a listener writes there does not move the slot.
            SlotGeom geom;
            geom.x = origin.x + sM * bone.worldX * scale;
            geom.y = origin.y + bone.worldY * scale;
            geom.originX = origin.x;
            geom.originY = origin.y;
            geom.scaleX = geom.scaleY = m_scale;
            geom.rotation = bone.worldRotation * sm;
            geom.mirror = mirrored;
            if (listener.callback)
                listener.callback->Invoke(Arguments1<SlotGeom*>(&geom));
            if (listener.function)
                listener.function(&geom);
            // One listener that refuses the picture is enough, but the loop goes on so that the
            // others on this slot are still told.
            if (!listener.drawSlot)
                drawSlot = false;
        }
        if (!drawSlot)
            continue;

        const Skel::Attachment* attachment = slot->GetAttachment().get();
        if (!attachment)
            continue;
        // A setting's byte becomes a factor, so 255 leaves the channel as it is and 51 gives 0.2.
        // A slot without a setting uses 1.
        const float sr = setting ? static_cast<float>(setting->r) / 255.0f : 1.0f;
        const float sg = setting ? static_cast<float>(setting->g) / 255.0f : 1.0f;
        const float sb = setting ? static_cast<float>(setting->b) / 255.0f : 1.0f;
        // Skeleton, slot, instance and setting colours multiply together; the attachment's own
        // colour joins in each case below. The setting has no share in alpha.
        const Color4f slotColour(skeleton.r * slot->r * e.r * sr, skeleton.g * slot->g * e.g * sg,
                                 skeleton.b * slot->b * e.b * sb, skeleton.a * slot->a * e.a);
        // Such a slot skips both the caller's tint and the world light, but keeps the product
        // above.
        const bool ownColour = setting && setting->ownColor;

        switch (attachment->GetType())
        {
        case Skel::AttachmentType::Region:
        {
            auto& region = const_cast<Skel::RegionAttachment&>(static_cast<const Skel::RegionAttachment&>(*attachment));
            // Must come before the corners are computed: it may load the picture, take the
            // region's size from it and refresh the offsets the corners are built from. That is
            // also why the constness is cast away.
            engImage* image = SpineAttachmentLoader::PreparedRegionImage(region);
            if (!image)
                continue;
            const int32_t handle = image->GetHandle();
            if (handle < 0)
                continue;
            float world[Skel::RegionAttachment::kVertexFloats];
            region.ComputeWorldVertices(bone, world);
            engQuad quad;
            quad.image = handle;
            vec2f corners[4];
            for (int v = 0; v < 4; ++v)
            {
                // The world values are still in the skeleton's space; the transform applies scale,
                // mirroring, angle and position to bring them to where the skeleton is drawn.
                corners[v] = transform.TransformPoint(vec2f(world[v * 2], world[v * 2 + 1]));
                quad.corners[v] = engVertex(corners[v].x, corners[v].y, region.uvs[static_cast<size_t>(v * 2)],
                                            region.uvs[static_cast<size_t>(v * 2 + 1)]);
            }
            const Color4f colour = SpineClamped(Color4f(region.r * slotColour.r, region.g * slotColour.g,
                                                        region.b * slotColour.b, region.a * slotColour.a));
            Color4i q;
            if (ownColour)
            {
                q = Color4i::FromColor4f(colour);
            }
            else if (m_worldLit)
            {
                // A region is lit evenly by one sample at the average of its four corners, unlike
                // a mesh, which is lit at each vertex.
                const vec2f centre((corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0f,
                                   (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0f);
                q = SpineLit(colour, centre);
            }
            else
            {
                q = Color4i::FromColor4f(SpineClamped(SpineTimes(colour, tint)));
            }
            draw->SetColor(q);
            draw->DrawQuad(quad);
            if (m_debugOutline)
                SpineOutline(corners, 4);
            break;
        }
        case Skel::AttachmentType::Mesh:
        case Skel::AttachmentType::SkinnedMesh:
        {
            const auto& mesh = static_cast<const Skel::TexturedMesh&>(*attachment);
            const bool skinned = attachment->GetType() == Skel::AttachmentType::SkinnedMesh;
            const int length = mesh.WorldVerticesLength();
            // A skinned mesh has no plain vertex list, so its size is judged by its texture
            // coordinates, two values per vertex as well.
            const size_t values =
                skinned ? mesh.regionUVs.size() : static_cast<const Skel::MeshAttachment&>(mesh).vertices.size();
            // Has to stay ahead of ComputeWorldVertices, which gets a bare pointer to the fixed
            // scratch array and no capacity. A larger mesh would write past its end.
            if (values > static_cast<size_t>(kSpineMaxVertexValues) || length > kSpineMaxVertexValues)
                continue;
            engImage* image = SpineAttachmentLoader::ImageOf(mesh);
            if (!image)
                continue;
            const int32_t handle = image->GetHandle();
            // Triangles go straight to the engine, whereas regions go through engDraw, so a
            // missing engine stops only meshes.
            if (handle < 0 || !engine)
                continue;
            float* vertices = g_spineScratch.vertices;
            if (skinned)
                static_cast<const Skel::SkinnedMeshAttachment&>(mesh).ComputeWorldVertices(*slot, vertices);
            else
                static_cast<const Skel::MeshAttachment&>(mesh).ComputeWorldVertices(*slot, vertices);
            const Color4f colour = SpineClamped(
                Color4f(mesh.r * slotColour.r, mesh.g * slotColour.g, mesh.b * slotColour.b, mesh.a * slotColour.a));
            // Without world light every vertex has the same colour, so it is packed once for the
            // whole mesh.
            const uint32_t plain = SpinePacked(ownColour ? colour : SpineClamped(SpineTimes(colour, tint)));
            std::fill_n(g_spineScratch.lightDone, static_cast<size_t>(length / 2), false);
            // Drops an incomplete last triangle: 8 indices give 8 / 3 * 3 = 6, which is two
            // triangles.
            const size_t triangles = mesh.triangles.size() / 3 * 3;
            for (size_t t = 0; t < triangles; t += 3)
            {
                float xs[3], ys[3], us[3], vs[3];
                uint32_t colours[3];
                vec2f corners[3];
                bool valid = true;
                for (int v = 0; v < 3; ++v)
                {
                    const int index = mesh.triangles[t + static_cast<size_t>(v)];
                    // The index comes from data and is checked against both arrays it reads. With
                    // a length of 8, index 3 passes because it reads values 6 and 7, while index 4
                    // would need value 9.
                    if (index < 0 || index * 2 + 1 >= length || static_cast<size_t>(index * 2 + 1) >= mesh.uvs.size())
                    {
                        valid = false;
                        // Leaves only the corner loop; the flag then skips this one triangle and
                        // the following ones are still drawn.
                        break;
                    }
                    corners[v] = transform.TransformPoint(vec2f(vertices[index * 2], vertices[index * 2 + 1]));
                    xs[v] = corners[v].x;
                    ys[v] = corners[v].y;
                    us[v] = mesh.uvs[static_cast<size_t>(index * 2)];
                    vs[v] = mesh.uvs[static_cast<size_t>(index * 2 + 1)];
                    if (ownColour || !m_worldLit)
                    {
                        colours[v] = plain;
                    }
                    else
                    {
                        // Neighbouring triangles share vertices, so the world is asked for the
                        // light once per vertex and the packed result is reused.
                        if (!g_spineScratch.lightDone[index])
                        {
                            const Color4i lit = SpineLit(colour, corners[v]);
                            g_spineScratch.light[index] = SpinePack(lit.r, lit.g, lit.b, lit.a);
                            g_spineScratch.lightDone[index] = true;
                        }
                        colours[v] = g_spineScratch.light[index];
                    }
                }
                if (!valid)
                    continue;
                engine->DrawTriangleTexturedColored(xs, ys, handle, us, vs, colours);
                if (m_debugOutline)
                    SpineOutline(corners, 3);
            }
            break;
        }
        // Other kinds, such as bounding boxes, have no picture to draw.
        default: break;
        }
    }
}
