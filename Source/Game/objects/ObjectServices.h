// Services that the component framework needs from the game folders above it (the drawing's view
// test). Those folders install them before the program's entry runs, so the framework never
// includes them; until they do, each service has a plain fallback.
#pragma once

class BBox;

class ObjectServices
{
public:
    // Whether a box in world units lies in the current view.
    using RectVisibleFn = bool (*)(const BBox& box);

    static void SetRectVisible(RectVisibleFn fn) { s_rectVisible = fn; }

    // Without an installed test nothing is visible.
    static bool IsRectVisible(const BBox& box) { return s_rectVisible && s_rectVisible(box); }

private:
    static inline RectVisibleFn s_rectVisible = nullptr;
};
