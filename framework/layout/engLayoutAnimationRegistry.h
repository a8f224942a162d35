// The registry of named layout animations that documents start by name, and of the easing
// functions that tracks name. Built on first use: the standard easings, then the animations of
// "data/animation.xml" (every child element of its document element, named by the element) and of
// every "data/animations/*.xml" file (its document element, named by the file); a later animation
// replaces an earlier one of the same name.
#pragma once

#include "framework/layout/engLayoutAnimation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class engXmlNode;

class engLayoutAnimationRegistry
{
public:
    using Easing = engLayoutAnimation::Easing;

    static constexpr char kListFile[] = "data/animation.xml";
    static constexpr char kFolder[] = "data/animations/";

    // Created on first use with the standard easings and the animation files; lives until the
    // process ends.
    static engLayoutAnimationRegistry* Instance();

    // -1 for an empty or unregistered name; names ignore case.
    int FindAnimation(std::string_view name) const;
    // Null for an index out of range.
    engLayoutAnimation* GetRegisteredAnimation(int index) const;
    int GetAnimationCount() const { return static_cast<int>(m_animations.size()); }
    // Takes ownership. An empty name is refused (-1, the animation deleted); a registered name has
    // its animation replaced at the same index. Returns the index.
    int RegisterAnimation(std::string_view name, engLayoutAnimation* animation);

    // The function registered under the name, ignoring case; Linear for an empty or unknown name.
    Easing FindEasing(std::string_view name) const;
    // The name the function is registered under, or empty.
    std::string EasingName(Easing easing) const;
    // A registered name gets the new function; a null function is ignored.
    void AddEasing(std::string_view name, Easing easing);
    int GetEasingCount() const { return static_cast<int>(m_easings.size()); }

    // Reads the animation files again; their animations replace those of the same names.
    void LoadAnimations();
    // One animation element read as the animation name. An animation that lasts no time is
    // kept (it sets its tracks at once and ends at the next update); null, with a warning, for
    // one whose length is not a finite number. source names the file in log lines.
    static std::unique_ptr<engLayoutAnimation> ReadAnimation(const engXmlNode& element, std::string_view name,
                                                             std::string_view source);

private:
    engLayoutAnimationRegistry();
    // Registers the animation when it can be read; the count registered (0 or 1).
    int LoadAnimation(const engXmlNode& element, std::string_view name, std::string_view source);

    std::vector<std::unique_ptr<engLayoutAnimation>> m_animations;
    std::unordered_map<uint32_t, int> m_index;
    struct NamedEasing
    {
        std::string name;
        Easing function;
    };
    std::vector<NamedEasing> m_easings;
    std::unordered_map<uint32_t, int> m_easingIndex;
};
