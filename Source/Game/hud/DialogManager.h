// The stack of every existing dialog, oldest at the bottom. It decides which dialogs are active,
// routes pointer, key and typed-text input to the shown and active ones from the top down, runs
// drag and drop between them, draws them with the dragged icon on top and keeps a cache of
// layouts shared by name. It owns no dialog: dialogs add and remove themselves.
#pragma once

#include "Source/Game/hud/DialogDrag.h"
#include "core/HashString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"
#include "core/qoArray.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class Dialog;
class engLayout;

class DialogManager : public IInstance<DialogManager>
{
public:
    // A drag starts once the held pointer is this far from the press point (squared pixels).
    static constexpr int32_t kDragThresholdSquared = 900;

    DialogManager() = default;
    // Lets go of the cached layouts; deletes no dialog.
    ~DialogManager() override = default;
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    // Clears the active flag of every dialog that does not keep it, then puts the dialog on top.
    void Register(Dialog* dialog);
    // Takes the dialog off the stack; the dialog then on top becomes active and is told so, and a
    // running drag ends.
    void Unregister(Dialog* dialog);
    const std::vector<Dialog*>& GetDialogs() const { return m_dialogs; }
    // Cuts the list down to its first n dialogs without closing the others.
    void Truncate(size_t n);

    // Offers the event to the shown and active dialogs, top first, until one takes it; then runs
    // the press, release and held-move steps of drag and drop. True when a dialog took it (the
    // game passes the event on to the world only otherwise).
    bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // Every shown and active dialog, top first, receives the key; true when one gave a result.
    bool OnKey(int32_t key, bool pressed);
    // Every shown and active dialog, top first, receives the typed character.
    void OnLayoutInput(int32_t character);
    // Drives a drag with the held pointer.
    void DragMove(const vec2i& point);
    // The shown dialogs bottom to top, then the dragged icon under the pointer.
    void Draw();

    // Fits every dialog to the screen again.
    void RealignAll();
    int GetRealignCount() const { return m_realignCount; }
    // Refreshes every dialog's layout (after a change of language).
    void RefreshAll();
    // Every dialog's and cached layout's resources load again at its next update.
    void ReloadLayouts();

    // The lowest dialog on the layout of exactly that name, or null.
    Dialog* FindByLayoutName(std::string_view name) const;
    // The lowest active dialog, or null.
    Dialog* GetActive() const;
    // The cache slot of the layout name (names differing only in case share it), made empty when
    // missing. The manager holds the layouts put there until it goes; a dialog that outlives it
    // keeps its own layout alive.
    std::shared_ptr<engLayout>& GetCachedLayout(std::string_view name);
    // A layout of its own, as the file of the name reads: a copy of a template read once and
    // kept by name (names differing only in case share it) until the texts or layouts are loaded
    // again. A file that does not load keeps no template: each call tries it again.
    std::shared_ptr<engLayout> CopyLayout(const std::string& name);
    // Forgets the templates, so that the next copies read their files again.
    void DropLayoutTemplates();

    bool IsDragging() const { return m_dragging; }
    bool IsPressed() const { return m_pressed; }
    const DragData& GetDragData() const { return m_drag; }
    // The size the dragged icon of that size is drawn at: its larger side 80 when above 80, else
    // ten pixels more.
    static vec2f IconDrawSize(const vec2i& size);

private:
    // Shown, active and, for drag and drop, joining in.
    static bool TakesInput(const Dialog* dialog);
    static bool TakesPartInDrag(const Dialog* dialog);

    std::vector<Dialog*> m_dialogs;
    vec2i m_pressPoint{0, 0};
    bool m_pressed = false;
    vec2i m_pointer{0, 0};
    bool m_dragging = false;
    DragData m_drag;
    NameIndexedArray<std::shared_ptr<engLayout>> m_layoutCache;
    NameIndexedArray<std::shared_ptr<engLayout>> m_layoutTemplates;
    int m_realignCount = 0;
};
