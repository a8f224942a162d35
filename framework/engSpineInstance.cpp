// Posing, animating and triangulating one skeleton.
#include "framework/engSpineInstance.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/TexturedMesh.h"
#include "Tarnex/libs/skeleton/WorldVertices.h"
#include "core/BaseString.h"
#include "framework/engImage.h"
#include "framework/engLog.h"
#include "framework/engSpineRuntime.h"

#include <algorithm>
#include <utility>

namespace
{
// A colour component: the instance's (0-255) times the skeleton's and the slot's (0-1), cut to an
// integer.
int32_t MixedComponent(int32_t instance, float skeleton, float slot)
{
    // The cast drops the fraction: 255 * 0.5 * 1 is 127.5 and gives 127.
    return static_cast<int32_t>(static_cast<float>(instance) * skeleton * slot);
}
} // namespace

// The setters only store values and raise dirty flags; Update does the rebuilding, and all flags
// start raised so the first Update builds everything. With a null skeleton there is no animation
// data either, and Play and Update return at once.
engSpineInstance::engSpineInstance(std::unique_ptr<Skel::Skeleton> skeleton, int32_t atlasUsed)
    : m_skeleton(std::move(skeleton)), m_atlasUsed(atlasUsed)
{
    m_matrix = engMatrix::FromTransform(m_position, m_angle, m_scale);
    m_vertices.resize(kMaxVertexValues);
    if (!m_skeleton)
        return;
    m_skeleton->SetYDown(true);
    m_skeleton->flipX = false;
    m_skeleton->flipY = false;
    m_skeleton->SetToSetupPose();
    m_stateData = std::make_shared<Skel::AnimationStateData>(m_skeleton->GetData());
}

engSpineInstance::~engSpineInstance()
{
    // The state goes before the animation data it was made with, and both go before the skeleton
    // that data came from.
    m_state.reset();
    m_stateData.reset();
    m_skeleton.reset();
}

void engSpineInstance::SetPosition(const vec2f& position)
{
    if (position == m_position)
        return;
    m_position = position;
    // Only the placement is marked, so the next Update reuses the local triangles and just
    // transforms them again.
    m_transformDirty = 1;
}

void engSpineInstance::SetScale(float scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_transformDirty = 1;
}

void engSpineInstance::SetAngle(float degrees)
{
    if (degrees == m_angle)
        return;
    m_angle = degrees;
    m_transformDirty = 1;
}

void engSpineInstance::SetColor(const Color4i& colour)
{
    if (colour == GetColor())
        return;
    m_red = colour.r;
    m_green = colour.g;
    m_blue = colour.b;
    m_alpha = colour.a;
    // The colour is baked into the local triangles, so a change needs those rebuilt, not just
    // placed again.
    m_poseDirty = 1;
}

void engSpineInstance::SetFlip(int axis, bool on)
{
    if (!m_skeleton || (axis != 0 && axis != 1))
        return;
    bool& flip = axis == 0 ? m_skeleton->flipX : m_skeleton->flipY;
    if (flip == on)
        return;
    flip = on;
    m_poseDirty = 1;
}

void engSpineInstance::SetSkin(const std::string& name)
{
    // Names differing only in letter case count as the same skin, so asking again does not reset
    // the pose.
    if (EqualsIgnoringCase<char>(name, m_skinName))
        return;
    m_skinName = name;
    if (!m_skeleton)
        return;
    m_skeleton->SetSkin(m_skeleton->GetData()->FindSkin(name));
    // The setup pose is taken after the skin is switched, so the slots choose their attachments
    // from the new skin. A running animation is kept and poses the skeleton again in the next
    // Update.
    m_skeleton->SetToSetupPose();
    // A skeleton that does not animate shows the new skin too.
    m_poseDirty = 1;
}

void engSpineInstance::Play(const std::string& name, bool loop)
{
    if (!m_skeleton)
        return;
    // The old animation is dropped before the name is looked up, which is why an unknown name
    // still leaves the skeleton in its setup pose.
    m_state.reset();
    m_skeleton->SetToSetupPose();
    m_poseDirty = 1;
    const Skel::Animation* animation = m_skeleton->GetData()->FindAnimation(name);
    if (!animation)
        return;
    m_state = std::make_unique<Skel::AnimationState>(m_stateData);
    m_state->SetAnimation(0, animation, loop);
    // Poses the skeleton at the animation's start right away, without waiting for the next Update.
    m_state->Apply(*m_skeleton);
}

void engSpineInstance::Stop()
{
    if (!m_state)
        return;
    m_state.reset();
    if (m_skeleton)
        m_skeleton->SetToSetupPose();
    m_poseDirty = 1;
}

bool engSpineInstance::IsRunning() const
{
    if (!m_state)
        return false;
    const Skel::TrackEntry* entry = m_state->GetCurrent(0);
    // No times are compared here: the answer rests on track 0 still holding an entry that loops or
    // has an animation.
    return entry && (entry->loop || entry->animation);
}

void engSpineInstance::Update(float dt)
{
    if (!m_skeleton)
        return;
    m_skeleton->Update(dt);
    if (m_state)
    {
        m_state->Update(dt);
        m_state->Apply(*m_skeleton);
        // While a state exists the triangles are rebuilt on every call; without one, only after a
        // setter, Play or Stop raised a flag.
        m_poseDirty = 1;
    }
    if (m_transformDirty)
    {
        m_transformDirty = 0;
        m_trianglesDirty = 1;
        m_matrix = engMatrix::FromTransform(m_position, m_angle, m_scale);
    }
    if (m_poseDirty)
    {
        m_poseDirty = 0;
        // The bones' world transforms must be current before the triangles are built, since the
        // vertices are computed from them.
        m_skeleton->UpdateWorldTransform();
        BuildLocalTriangles();
        m_trianglesDirty = 1;
    }
    if (m_trianglesDirty)
    {
        m_trianglesDirty = 0;
        m_worldTriangles.resize(m_localTriangles.size());
        for (size_t i = 0; i < m_localTriangles.size(); ++i)
        {
            engColoredTriangle& out = m_worldTriangles[i];
            // Each corner starts again from its local copy, so repeated moves never add up. Only x
            // and y are replaced; texture coordinates, image and colour carry over.
            out = m_localTriangles[i];
            for (engVertex& corner : out.corners)
            {
                const vec2f placed = m_matrix.TransformPoint(corner.Position());
                corner.x = placed.x;
                corner.y = placed.y;
            }
        }
    }
}

int32_t engSpineInstance::PictureHandle(const Skel::Attachment& attachment) const
{
    const std::shared_ptr<void>& renderer = attachment.rendererObject;
    if (!renderer)
        return -1;
    engImage* picture = nullptr;
    // The renderer object is an untyped pointer, so this flag alone decides how it is read: as an
    // atlas region, whose page holds the picture, or as the picture itself. A flag that does not
    // match how the attachments were made would misread the memory.
    if (m_atlasUsed)
    {
        const auto* region = static_cast<const Skel::AtlasRegion*>(renderer.get());
        if (region->page)
            picture = engSpineRuntime::PictureOf(region->page->rendererObject);
    }
    else
    {
        picture = engSpineRuntime::PictureOf(renderer);
    }
    return picture ? picture->GetHandle() : -1;
}

void engSpineInstance::BuildLocalTriangles()
{
    m_localTriangles.clear();
    const Skel::Skeleton& skeleton = *m_skeleton;
    // Triangles are appended in the skeleton's draw order, so later slots come later in the list.
    for (const Skel::Slot* slot : skeleton.GetDrawOrder())
    {
        const Skel::Attachment* attachment = slot->GetAttachment().get();
        if (!attachment)
            continue;
        const Skel::AttachmentType type = attachment->GetType();
        if (type == Skel::AttachmentType::BoundingBox)
            continue;
        const Color4i colour(MixedComponent(m_red, skeleton.r, slot->r), MixedComponent(m_green, skeleton.g, slot->g),
                             MixedComponent(m_blue, skeleton.b, slot->b), MixedComponent(m_alpha, skeleton.a, slot->a));
        const int32_t image = PictureHandle(*attachment);
        if (type == Skel::AttachmentType::Region)
        {
            const auto& region = static_cast<const Skel::RegionAttachment&>(*attachment);
            float positions[Skel::RegionAttachment::kVertexFloats];
            region.ComputeWorldVertices(*slot->bone, positions);
            engVertex corners[4];
            for (int i = 0; i < 4; ++i)
                corners[i] = engVertex(positions[i * 2], positions[i * 2 + 1], region.uvs[static_cast<size_t>(i * 2)],
                                       region.uvs[static_cast<size_t>(i * 2 + 1)]);
            // A mirrored skeleton turns its corners round; swapping them keeps the triangles' winding.
            if (skeleton.flipX)
            {
                std::swap(corners[0], corners[1]);
                std::swap(corners[2], corners[3]);
            }
            if (skeleton.flipY)
            {
                // With both mirrorings the two swaps combine: corners 0, 1, 2, 3 become 1, 0, 3, 2
                // and then 2, 3, 0, 1, a half turn that keeps the winding.
                std::swap(corners[0], corners[3]);
                std::swap(corners[1], corners[2]);
            }
            // The four corners become two triangles that share the diagonal from corner 0 to
            // corner 2.
            m_localTriangles.emplace_back(corners[0], corners[1], corners[2], image, colour);
            m_localTriangles.emplace_back(corners[0], corners[2], corners[3], image, colour);
            continue;
        }
        const auto& mesh = static_cast<const Skel::TexturedMesh&>(*attachment);
        // One buffer serves every mesh in turn, so its vertices must be copied into triangles
        // before the next slot. The limit of 1000 values allows 500 vertices of x and y.
        const int length = Skel::ComputeSlotWorldVertices(*slot, m_vertices.data(), kMaxVertexValues);
        if (length <= 0)
        {
            // A result of zero or less can have other causes, so the size is checked before
            // warning. Each attachment is remembered by address, otherwise an animated skeleton
            // would log the same warning every frame.
            if (Skel::WorldVerticesLength(mesh) > kMaxVertexValues &&
                std::find(m_reportedTooLarge.begin(), m_reportedTooLarge.end(), attachment) == m_reportedTooLarge.end())
            {
                m_reportedTooLarge.push_back(attachment);
                engLog::Instance()->Write(engLogMessage(
                    engLogWarning, "Spine: the attachment '" + attachment->GetName() + "' has more than " +
                                       std::to_string(kMaxVertexValues) + " vertex values and is not drawn"));
            }
            continue;
        }
        const std::vector<float>& uvs = mesh.uvs;
        const auto vertex = [&](int index) {
            // Two floats per vertex: index 3 reads values 6 and 7, from the positions and the
            // texture coordinates alike.
            const size_t at = static_cast<size_t>(index) * 2;
            return engVertex(m_vertices[at], m_vertices[at + 1], uvs[at], uvs[at + 1]);
        };
        // Indices left over after the last full three are ignored: with 7 indices, two triangles
        // are made.
        for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
            m_localTriangles.emplace_back(vertex(mesh.triangles[i]), vertex(mesh.triangles[i + 1]),
                                          vertex(mesh.triangles[i + 2]), image, colour);
    }
}
