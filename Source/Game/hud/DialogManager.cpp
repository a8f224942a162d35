// The dialog stack.
#include "Source/Game/hud/DialogManager.h"

#include "Source/Game/hud/Dialog.h"
#include "framework/layout/engLayout.h"

#include <algorithm>
#include <string>

// Keeps bare pointers to the dialogs in a vector whose back is the top of the stack, so input
// walks it from the back and drawing from the front. The input walks run over a copy and look each
// pointer up in the live list before using it, because a handler may take dialogs off the stack. A
// press records the start point, held moves turn it into a drag once the threshold is passed, and
// the release offers the payload to drop targets and ends the drag.
bool DialogManager::TakesInput(const Dialog* dialog) { return dialog->IsShown() && dialog->IsActive(); }

bool DialogManager::TakesPartInDrag(const Dialog* dialog) { return TakesInput(dialog) && dialog->m_dragEnabled != 0; }

void DialogManager::Register(Dialog* dialog)
{
    if (!dialog || std::find(m_dialogs.begin(), m_dialogs.end(), dialog) != m_dialogs.end())
        return;
    // The newcomer's own active flag is left alone; an older dialog with the keep flag goes on
    // taking input beneath it.
    for (Dialog* older : m_dialogs)
        if (!older->KeepsActive())
            older->SetActive(false);
    m_dialogs.push_back(dialog);
}

void DialogManager::Unregister(Dialog* dialog)
{
    const auto it = std::find(m_dialogs.begin(), m_dialogs.end(), dialog);
    // A dialog cut off earlier by Truncate ends here, so its leaving neither ends a drag nor
    // activates another dialog.
    if (it == m_dialogs.end())
        return;
    m_dialogs.erase(it);
    // A payload may point at the participant that goes.
    m_dragging = false;
    if (m_drag.source == static_cast<DialogDrag*>(dialog))
        m_drag.source = nullptr;
    if (!m_dialogs.empty())
    {
        // This runs whichever dialog left, so a top dialog that was already active is told again,
        // which by default drops its pending result.
        Dialog* top = m_dialogs.back();
        top->SetActive(true);
        top->OnActivated();
    }
}

void DialogManager::Truncate(size_t n)
{
    if (m_dialogs.size() > n)
        m_dialogs.resize(n);
}

bool DialogManager::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    bool handled = false;
    // A dialog may close or open others while it handles the event: walk a copy, skipping those
    // that left the stack meanwhile.
    const std::vector<Dialog*> dialogs = m_dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend() && !handled; ++it)
        if (std::find(m_dialogs.begin(), m_dialogs.end(), *it) != m_dialogs.end() && TakesInput(*it))
            handled = (*it)->OnPointer(kind, x, y);
    const vec2i point(x, y);
    if (kind == 4)
    {
        m_pressed = true;
        m_pressPoint = point;
        m_drag.valid = false;
    }
    else if (kind == 1)
    {
        if (m_dragging)
        {
            // Targets are tried oldest first, and the first to accept ends the search; a refusal
            // passes the payload on to the next.
            const std::vector<Dialog*> targets = m_dialogs;
            for (Dialog* target : targets)
            {
                if (std::find(m_dialogs.begin(), m_dialogs.end(), target) == m_dialogs.end() ||
                    !TakesPartInDrag(target) || !target->HitTest(point))
                    continue;
                if (target->OnDrop(m_drag, point))
                {
                    // OnDrop may have unregistered the source, in which case Unregister has
                    // already set this pointer to null.
                    if (m_drag.source)
                        m_drag.source->OnDropped(m_drag, target, point);
                    break;
                }
            }
        }
        m_pressed = false;
        m_dragging = false;
    }
    else if (kind == 12)
    {
        DragMove(point);
    }
    m_pointer = point;
    return handled;
}

void DialogManager::DragMove(const vec2i& point)
{
    // The 64-bit differences keep the squares from overflowing. An offset of (18, 24) gives 324 +
    // 576 = 900 and passes, while (20, 20) gives 800 and returns.
    const int64_t dx = static_cast<int64_t>(point.x) - m_pressPoint.x;
    const int64_t dy = static_cast<int64_t>(point.y) - m_pressPoint.y;
    if (dx * dx + dy * dy < kDragThresholdSquared)
        return;
    if (m_dragging)
    {
        // This walks the live list, which is sound only because the loop is left right after
        // OnDragMove, before a changed list could be stepped through.
        for (Dialog* dialog : m_dialogs)
            if (TakesPartInDrag(dialog) && static_cast<DialogDrag*>(dialog) == m_drag.source)
            {
                if (!dialog->OnDragMove(m_drag, point))
                {
                    m_pressed = false;
                    m_dragging = false;
                }
                break;
            }
        return;
    }
    // The payload stays valid after a drag ends or is cancelled, and only the next press clears
    // it, so one press starts at most one drag.
    if (!m_pressed || m_drag.valid)
        return;
    const std::vector<Dialog*> dialogs = m_dialogs;
    for (Dialog* dialog : dialogs)
    {
        if (std::find(m_dialogs.begin(), m_dialogs.end(), dialog) == m_dialogs.end() || !TakesPartInDrag(dialog))
            continue;
        // The press point is asked about, not the current one, since the pointer has already moved
        // at least 30 pixels from what was grabbed.
        DragData data = dialog->GetDragData(m_pressPoint);
        if (data.valid)
        {
            m_drag = data;
            m_dragging = true;
            return;
        }
    }
}

bool DialogManager::OnKey(int32_t key, bool pressed)
{
    bool taken = false;
    const std::vector<Dialog*> dialogs = m_dialogs;
    // Unlike pointer events, a key does not stop at the first taker: OnKey stands left of the ||
    // so that it is called even when taken is already true.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (std::find(m_dialogs.begin(), m_dialogs.end(), *it) != m_dialogs.end() && TakesInput(*it))
            taken = (*it)->OnKey(key, pressed) || taken;
    return taken;
}

void DialogManager::OnLayoutInput(int32_t character)
{
    const std::vector<Dialog*> dialogs = m_dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (std::find(m_dialogs.begin(), m_dialogs.end(), *it) != m_dialogs.end() && TakesInput(*it))
            (*it)->OnTextInput(character);
}

namespace
{
// The length the larger side of a dragged icon is drawn at; 0 for an icon of no size.
float IconSide(const vec2i& size)
{
    const int32_t larger = std::max(size.x, size.y);
    if (larger <= 0)
        return 0.0f;
    // A larger side of 64 gives 74 and one of 80 gives 90, but 81 gives 80.
    return larger > 80 ? 80.0f : static_cast<float>(larger + 10);
}
} // namespace

vec2f DialogManager::IconDrawSize(const vec2i& size)
{
    const float side = IconSide(size);
    if (side <= 0.0f)
        return vec2f(0.0f, 0.0f);
    // One factor for both sides keeps the proportions: 100 x 50 gets 0.8 and becomes 80 x 40.
    const float scale = side / static_cast<float>(std::max(size.x, size.y));
    return vec2f(static_cast<float>(size.x) * scale, static_cast<float>(size.y) * scale);
}

void DialogManager::Draw()
{
    for (size_t i = 0; i < m_dialogs.size(); ++i)
        if (m_dialogs[i]->IsShown())
            m_dialogs[i]->Draw();
    if (!m_dragging || !m_drag.valid || !m_drag.icon)
        return;
    Sprite* icon = m_drag.icon.Get();
    const float side = IconSide(icon->GetSize());
    if (side <= 0.0f)
        return;
    icon->ScaleToFit(side, false);
    const vec2f pointer(static_cast<float>(m_pointer.x), static_cast<float>(m_pointer.y));
    // The first pass draws a faint black copy 8 pixels off as a shadow. The white set afterwards
    // also matters later, because payload copies share this sprite.
    icon->SetColor(Color4i(0, 0, 0, 75));
    icon->SetPosition(pointer + vec2f(8.0f, 8.0f));
    icon->Draw(false);
    icon->SetColor(Color4i(255, 255, 255, 255));
    icon->SetPosition(pointer);
    icon->Draw(false);
}

void DialogManager::RealignAll()
{
    ++m_realignCount;
    for (size_t i = 0; i < m_dialogs.size(); ++i)
    {
        m_dialogs[i]->Realign();
        m_dialogs[i]->GetLayout()->Update(0.0f);
    }
}

void DialogManager::RefreshAll()
{
    // The templates hold the texts of the language they were read in.
    DropLayoutTemplates();
    for (size_t i = 0; i < m_dialogs.size(); ++i)
        m_dialogs[i]->RefreshLayout();
}

void DialogManager::ReloadLayouts()
{
    DropLayoutTemplates();
    const auto reload = [](engLayout* layout) {
        if (!layout)
            return;
        layout->UnloadAll();
        layout->ClearRequests();
    };
    for (Dialog* dialog : m_dialogs)
        reload(dialog->GetLayout());
    // Reaches cached layouts that no dialog currently uses; one that a dialog shares is simply
    // reset twice.
    for (const std::shared_ptr<engLayout>& layout : m_layoutCache)
        reload(layout.get());
}

Dialog* DialogManager::FindByLayoutName(std::string_view name) const
{
    for (Dialog* dialog : m_dialogs)
        if (std::string_view(dialog->GetLayoutName().c_str()) == name)
            return dialog;
    return nullptr;
}

Dialog* DialogManager::GetActive() const
{
    for (Dialog* dialog : m_dialogs)
        if (dialog->IsActive())
            return dialog;
    return nullptr;
}

std::shared_ptr<engLayout>& DialogManager::GetCachedLayout(std::string_view name)
{
    return m_layoutCache[HashString(std::string(name))];
}

std::shared_ptr<engLayout> DialogManager::CopyLayout(const std::string& name)
{
    std::shared_ptr<engLayout>& slot = m_layoutTemplates[HashString(name)];
    if (!slot || !slot->IsLoaded())
    {
        auto read = std::make_shared<engLayout>(name);
        // A layout that did not load is the caller's own, as a layout read for it would be.
        if (!read->IsLoaded())
        {
            slot.reset();
            return read;
        }
        slot = std::move(read);
    }
    // The template itself is never shown, moved or filled: each copy starts from the file's state.
    return std::shared_ptr<engLayout>(static_cast<engLayout*>(slot->Clone()));
}

// Dialogs already open keep their layouts, since each was given a clone and not the template.
void DialogManager::DropLayoutTemplates() { m_layoutTemplates.Clear(); }
