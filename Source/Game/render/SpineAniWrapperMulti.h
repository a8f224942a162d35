// Adapts a list of animations of one skeleton instance: played in sequence, or one picked at
// random (by weight) at every play. A list is "name-weight,name,..."; a text given to
// SetAnimationName may begin with '&' (sequence) or '|' (random).
#pragma once

#include "Source/Game/render/SpineAniWrapper.h"

#include <cstdint>
#include <string>
#include <vector>

class SpineAniWrapperMulti : public SpineAniWrapper
{
public:
    // Null for a null instance.
    static Ref<SpineAniWrapperMulti> Create(SpineAnimationEntity* instance, const String& list, bool random);
    ~SpineAniWrapperMulti() override;

    SpineAniWrapper* SetAnimationName(const String& text) override;
    void Play(bool loop) override;
    // Plays again (a new pick, or the sequence anew) when a looping list of two or more ends.
    void Update(float dt) override;
    bool IsCurrent() const override;

    bool IsRandom() const { return m_random; }
    const std::vector<std::string>& GetNames() const { return m_names; }
    const std::vector<int32_t>& GetWeights() const { return m_weights; }
    const std::vector<const Skel::Animation*>& GetAnimations() const { return m_animations; }

private:
    SpineAniWrapperMulti(SpineAnimationEntity* instance, const String& name, bool random)
        : SpineAniWrapper(instance, name), m_random(random)
    {
    }
    void Parse(const String& list);

    bool m_random = false;
    std::vector<std::string> m_names;
    std::vector<int32_t> m_weights;
    std::vector<const Skel::Animation*> m_animations;
    bool m_loop = false;
};
