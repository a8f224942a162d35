// The drag-and-drop part of every dialog.
// Stand-in: the switch byte that lets the dialog take part (1 after construction); dragging
// items between dialogs comes with the dialogs.
#pragma once

#include <cstdint>

class DialogDrag
{
public:
    uint8_t m_dragEnabled = 1;
};
