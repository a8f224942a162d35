// One skeleton instance with its animation state.
// Stand-in: records the animation asked for and the time it was advanced by, and poses the
// skeleton data it is given in its setup pose (bones, slots and skins); loading skeletons from
// the catalogue, animating them, events and drawing come with the skeletal animations.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class SpineAnimationEntity : public ReferenceCount, public SafeRefContainer
{
public:
    explicit SpineAnimationEntity(const String& resourceName) : m_resourceName(resourceName) {}

    void SetAnimationByName(const String& name, bool loop)
    {
        m_animation = name;
        m_loop = loop;
    }
    void Update(float dt, bool loop)
    {
        (void)loop;
        m_advanced += dt;
        ++m_updates;
    }
    void Draw(const vec2f& screenPoint)
    {
        m_lastDrawn = screenPoint;
        ++m_draws;
    }

    // Takes the skeleton data and, when posed, a skeleton of it in its setup pose (null data: no
    // skeleton). Unposed, the data's bones are named while none of them resolves.
    void SetSkeletonData(std::shared_ptr<Skel::SkeletonData> data, bool posed = true)
    {
        m_skeleton = data && posed ? std::make_unique<Skel::Skeleton>(data) : nullptr;
        m_data = std::move(data);
        if (m_skeleton)
            m_skeleton->UpdateWorldTransform();
    }
    // Null without a skeleton.
    Skel::Skeleton* GetSkeleton() const { return m_skeleton.get(); }
    // The bone of that exact name; null without it or without a skeleton.
    Skel::Bone* FindBone(std::string_view name) const { return m_skeleton ? m_skeleton->FindBone(name) : nullptr; }
    // The names of the skeleton data's bones in its order; empty without data.
    std::vector<String> GetBoneNames() const
    {
        std::vector<String> names;
        if (m_data)
            for (const Skel::BoneData& bone : m_data->bones)
                names.emplace_back(bone.name);
        return names;
    }
    // Shows the skin of that name; false, with the skin unchanged, when the skeleton has none.
    bool SetSkinByName(const String& name)
    {
        ++m_skinChanges;
        if (!m_skeleton || !m_skeleton->SetSkinByName(std::string_view(name.c_str())))
            return false;
        m_skin = name;
        return true;
    }
    const String& GetSkinName() const { return m_skin; }
    int GetSkinChangeCount() const { return m_skinChanges; }
    void SetScale(float scale) { m_scale = scale; }
    float GetScale() const { return m_scale; }
    // The "scale" and "mirror" settings of the skeleton's resource.
    float GetResourceScale() const { return m_resourceScale; }
    bool IsResourceMirrored() const { return m_resourceMirrored; }
    void SetResourceSettings(float scale, bool mirrored)
    {
        m_resourceScale = scale;
        m_resourceMirrored = mirrored;
    }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    bool IsHidden() const { return m_hidden; }

    const String& GetResourceName() const { return m_resourceName; }
    const String& GetAnimationName() const { return m_animation; }
    bool IsLooping() const { return m_loop; }
    // Seconds advanced and updates run so far.
    float GetAdvancedTime() const { return m_advanced; }
    int GetUpdateCount() const { return m_updates; }
    const vec2f& GetLastDrawnPoint() const { return m_lastDrawn; }
    int GetDrawCount() const { return m_draws; }

private:
    String m_resourceName;
    String m_animation;
    bool m_loop = false;
    float m_advanced = 0.0f;
    int m_updates = 0;
    vec2f m_lastDrawn{0.0f, 0.0f};
    int m_draws = 0;
    std::shared_ptr<Skel::SkeletonData> m_data;
    std::unique_ptr<Skel::Skeleton> m_skeleton;
    String m_skin;
    int m_skinChanges = 0;
    float m_scale = 1.0f;
    bool m_hidden = false;
    float m_resourceScale = 1.0f;
    bool m_resourceMirrored = false;
};
