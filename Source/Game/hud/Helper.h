// The tutorial hint arrows and texts by integer id.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the hints that the game shows are kept as records (id, name, dialog, text, position,
// seconds, options) that can be moved and removed; their drawing and their timing out come with
// its subsystem.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <vector>

class Dialog;

class Helper : public IInstance<Helper>
{
public:
    struct Hint
    {
        int32_t id = -1;
        String name;
        String text;
        vec2f position;
        float seconds = 0.0f;
        // The dialog whose layout shows the hint; null for the screen's own.
        const Dialog* dialog = nullptr;
        std::array<int32_t, 3> options{};
    };
    void Update(float dt);
    // Shows the text on the hint of the name at the screen or world position for the seconds;
    // the hint's id.
    int32_t AddHint(const String& name, const String& text, const vec2f& position, float seconds)
    {
        return AddHint(name, nullptr, position, text, seconds, 0, 0, 0);
    }
    // Shows the UTF-8 text in the element of the dialog's layout named by the name followed by
    // "Hint", pointing at the world point, for the seconds; the hint's id.
    int32_t AddHint(const String& name, const Dialog* dialog, const vec2f& point, const String& text, float seconds,
                    int32_t option1, int32_t option2, int32_t option3)
    {
        const int32_t id = m_nextId++;
        m_hints.push_back(Hint{id, name, text, point, seconds, dialog, {option1, option2, option3}});
        return id;
    }
    // Removes the hint; an unknown id (-1 among them) is ignored.
    void RemoveHint(int32_t id)
    {
        std::erase_if(m_hints, [id](const Hint& hint) { return hint.id == id; });
    }
    // Moves the hint's target; an unknown id (-1 among them) is ignored.
    void SetHintPosition(int32_t id, const vec2f& point)
    {
        if (Hint* hint = Find(id))
            hint->position = point;
    }
    // The hint of the id, or null.
    Hint* Find(int32_t id)
    {
        for (Hint& hint : m_hints)
            if (hint.id == id)
                return &hint;
        return nullptr;
    }
    const std::vector<Hint>& GetHints() const { return m_hints; }
    // Hides every hint: none is shown any longer.
    void HideAll() { m_hints.clear(); }

private:
    std::vector<Hint> m_hints;
    int32_t m_nextId = 0;
};
