// One posed and animated copy of a skeleton, turned into coloured textured triangles: in the
// skeleton's own space, and through the instance's position, angle and scale onto the screen.
#pragma once

#include "core/Color4i.h"
#include "core/Vec2.h"
#include "framework/engColoredTriangle.h"
#include "framework/engMatrix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Skel
{
class Attachment;
class AnimationState;
class AnimationStateData;
class Skeleton;
} // namespace Skel

class engSpineInstance
{
public:
    // Mesh attachments with more vertex values than this are not drawn.
    static constexpr int kMaxVertexValues = 1000;

    // Takes the skeleton (set to y-down, unmirrored, in its setup pose); atlasUsed: its
    // attachments' renderer objects are atlas regions rather than pictures.
    engSpineInstance(std::unique_ptr<Skel::Skeleton> skeleton, int32_t atlasUsed);
    ~engSpineInstance();
    engSpineInstance(const engSpineInstance&) = delete;
    engSpineInstance& operator=(const engSpineInstance&) = delete;

    void SetPosition(const vec2f& position);
    void SetScale(float scale);
    void SetAngle(float degrees);
    // Multiplies every slot's colour (0-255 each).
    void SetColor(const Color4i& colour);
    // Axis 0 mirrors horizontally, 1 vertically; other axes do nothing.
    void SetFlip(int axis, bool on);
    // A name the skeleton lacks shows no skin (its default attachments).
    void SetSkin(const std::string& name);
    // Starts the animation from the setup pose; a name the skeleton lacks only stops the current.
    void Play(const std::string& name, bool loop);
    // Ends the animation and returns the skeleton to its setup pose.
    void Stop();
    bool HasAnimation() const { return m_state != nullptr; }
    // An animation plays: looping, or not yet past its end.
    bool IsRunning() const;
    // Advances the animation, then rebuilds what changed: the pose and its triangles, or only their
    // place on the screen.
    void Update(float dt);

    // What Update built, for drawing (engDraw::DrawColoredTriangles).
    const std::vector<engColoredTriangle>& GetWorldTriangles() const { return m_worldTriangles; }
    const std::vector<engColoredTriangle>& GetLocalTriangles() const { return m_localTriangles; }
    Skel::Skeleton* GetSkeleton() const { return m_skeleton.get(); }
    Skel::AnimationState* GetState() const { return m_state.get(); }
    vec2f GetPosition() const { return m_position; }
    float GetScale() const { return m_scale; }
    float GetAngle() const { return m_angle; }
    Color4i GetColor() const { return {m_red, m_green, m_blue, m_alpha}; }
    const std::string& GetSkinName() const { return m_skinName; }

private:
    void BuildLocalTriangles();
    // The engine image handle of an attachment's picture; -1 when it has none.
    int32_t PictureHandle(const Skel::Attachment& attachment) const;

    std::unique_ptr<Skel::Skeleton> m_skeleton;
    std::unique_ptr<Skel::AnimationState> m_state;
    std::shared_ptr<Skel::AnimationStateData> m_stateData;
    vec2f m_position{0, 0};
    float m_scale = 1.0f;
    float m_angle = 0.0f;
    engMatrix m_matrix;
    int32_t m_transformDirty = 1;
    int32_t m_red = 255, m_green = 255, m_blue = 255, m_alpha = 255;
    std::string m_skinName;
    int32_t m_atlasUsed = 0;
    std::vector<engColoredTriangle> m_localTriangles;
    std::vector<engColoredTriangle> m_worldTriangles;
    uint8_t m_poseDirty = 1;
    uint8_t m_trianglesDirty = 1;
    // The working buffer of world vertices, and the oversized attachments already reported.
    std::vector<float> m_vertices;
    std::vector<const Skel::Attachment*> m_reportedTooLarge;
};
