// The tutorial hint arrows and texts by integer id.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the hints that the game shows are kept as records (name, text, position, seconds); their
// drawing comes with its subsystem.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <vector>

class Helper : public IInstance<Helper>
{
public:
    struct Hint
    {
        String name;
        String text;
        vec2f position;
        float seconds = 0.0f;
    };
    void Update(float dt);
    // Shows the text on the hint of the name at the screen or world position for the seconds.
    void AddHint(const String& name, const String& text, const vec2f& position, float seconds)
    {
        m_hints.push_back(Hint{name, text, position, seconds});
    }
    const std::vector<Hint>& GetHints() const { return m_hints; }

private:
    std::vector<Hint> m_hints;
};
