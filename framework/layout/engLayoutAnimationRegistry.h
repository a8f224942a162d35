// The registry of named layout animations that documents start by name.
// Stand-in: it keeps animations that code registers; the easing functions and the animation files
// ("data/animation.xml", "data/animations/") are not read yet.
#pragma once

#include "framework/layout/engLayoutAnimation.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class engLayoutAnimationRegistry
{
public:
    // Created on first use; lives until the process ends.
    static engLayoutAnimationRegistry* Instance();

    // -1 for an empty or unregistered name; names ignore case.
    int FindAnimation(std::string_view name) const;
    // Null for an index out of range.
    engLayoutAnimation* GetRegisteredAnimation(int index) const;
    // Takes ownership. An empty name is refused (-1, the animation deleted); a registered name has
    // its animation replaced at the same index. Returns the index.
    int RegisterAnimation(std::string_view name, engLayoutAnimation* animation);

private:
    engLayoutAnimationRegistry() = default;

    std::vector<std::unique_ptr<engLayoutAnimation>> m_animations;
    std::unordered_map<uint32_t, int> m_index;
};
