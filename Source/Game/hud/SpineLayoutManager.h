// The registry of the dialogs' skeleton-drawn elements by name: the dialogs create, play, skin
// and remove them through it, their layouts' draw listeners ask it to draw an object, the running
// game updates it every frame and the application refreshes their scales when the window changes.
#pragma once

#include "Source/Game/hud/SpineButton.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <cstdint>
#include <map>
#include <vector>

class engLayoutObject;

class SpineLayoutManager : public IInstance<SpineLayoutManager>
{
public:
    // Names the button and stores it under the name; a button stored there before is let go.
    SpineButton* Add(const HashString& name, SpineButton* button);
    SpineButton* Find(const HashString& name) const;
    // The button's current animation; empty without such a button.
    HashString GetAnimation(const HashString& name) const;
    void Play(const HashString& name, const HashString& animation, int32_t loop, float delay);
    void SetSkin(const HashString& name, const String& skin);
    // Takes the button out at once.
    void Remove(const HashString& name);
    // The button goes at the next update (it still draws until then).
    void MarkRemove(const HashString& name);
    // Every button is asked to draw for the object; true when one drew, and the layout then skips
    // the object's own drawing.
    bool Draw(const engLayoutObject* object);
    void RefreshScales();
    // Drops the buttons marked for removal and updates the others.
    void Update(float dt);

    size_t GetCount() const { return m_buttons.size(); }
    SpineButton* GetButton(size_t index) const { return m_buttons[index].Get(); }

private:
    void RemoveAt(size_t index);

    std::vector<Ref<SpineButton>> m_buttons;
    std::map<uint32_t, size_t> m_index;
};
