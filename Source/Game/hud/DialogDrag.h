// The drag-and-drop side of every dialog, and the payload a drag carries between dialogs.
#pragma once

#include "Source/Game/render/Sprite.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>

class DialogDrag;
class engLayoutObject;

// What is being dragged. A value: copies share the icon.
struct DragData
{
    bool valid = false;
    // The participant the drag started from; not owned.
    DialogDrag* source = nullptr;
    // What is dragged, named by the source ("fastpanel", "equip", "char_inv" ...).
    std::string kind;
    // The element the drag started on; not owned.
    engLayoutObject* element = nullptr;
    // The press point.
    int32_t x = 0;
    int32_t y = 0;
    // Drawn under the pointer while dragging; optional.
    Ref<Sprite> icon;
    int32_t itemId = -1;
    int32_t slotIndex = -1;
};

class DialogDrag
{
public:
    virtual ~DialogDrag() = default;

    // The participant's type name.
    virtual const char* GetDragName() const { return "DialogDrag"; }
    // The payload a drag starting at the point would carry; invalid when there is nothing to drag.
    virtual DragData GetDragData(const vec2i& point)
    {
        (void)point;
        return DragData();
    }
    // Whether the point lies on a drop target of this participant.
    virtual bool HitTest(const vec2i& point)
    {
        (void)point;
        return false;
    }
    // Told, on the source, of each pointer move while its payload is dragged; false cancels the drag.
    virtual bool OnDragMove(const DragData& data, const vec2i& point)
    {
        (void)data, (void)point;
        return true;
    }
    // Whether this participant accepts the payload released at the point.
    virtual bool OnDrop(const DragData& data, const vec2i& point)
    {
        (void)data, (void)point;
        return false;
    }
    // Told, on the source, that target accepted its payload.
    virtual void OnDropped(const DragData& data, DialogDrag* target, const vec2i& point)
    {
        (void)data, (void)target, (void)point;
    }

    // The participant joins in drag and drop (1 after construction).
    uint8_t m_dragEnabled = 1;
};
