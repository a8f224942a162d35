// The stack of registered dialogs, bottom first, which routes keys and typed text from the top
// down.
// Stand-in: registration, the list, key, pointer and text routing to shown dialogs and closing;
// drawing, drag and drop, the layout cache and realignment come with the HUD's dialog base.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class Dialog;

class DialogManager : public IInstance<DialogManager>
{
public:
    void Register(Dialog* dialog);
    // Takes the dialog off the list wherever it stands; nothing when it is not there.
    void Unregister(Dialog* dialog);
    const std::vector<Dialog*>& GetDialogs() const { return m_dialogs; }
    // Cuts the list down to its first n dialogs without closing the others.
    void Truncate(size_t n);

    // Offers the key to the shown dialogs, top first; true when one took it.
    bool OnKey(int32_t key, bool pressed);
    // Offers the pointer event to the shown dialogs, top first; true when one took it.
    bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // Hands typed text to every shown dialog, top first.
    void OnLayoutInput(int32_t character);
    // The topmost shown dialog, or null.
    Dialog* GetActive() const;
    // Records that the dialogs were laid out again for a new window size.
    void RealignAll() { ++m_realignCount; }
    int GetRealignCount() const { return m_realignCount; }
    void Draw();

private:
    std::vector<Dialog*> m_dialogs;
    int m_realignCount = 0;
};
