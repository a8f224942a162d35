// How long the cross-fade lasts when one animation of a skeleton follows another.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace Skel
{
class Animation;
class SkeletonData;

class AnimationStateData
{
public:
    explicit AnimationStateData(std::shared_ptr<SkeletonData> data) : m_data(std::move(data)) {}

    const std::shared_ptr<SkeletonData>& GetSkeletonData() const { return m_data; }
    void SetMix(const Animation* from, const Animation* to, float seconds);
    // false, and nothing set, when the data has no animation of either name.
    bool SetMix(std::string_view from, std::string_view to, float seconds);
    // The mix set for the pair, else the default mix.
    float GetMix(const Animation* from, const Animation* to) const;

    float defaultMix = 0;

private:
    std::shared_ptr<SkeletonData> m_data;
    std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};
} // namespace Skel
