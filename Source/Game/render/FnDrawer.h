// A draw callback that holds a function object and calls it when its layer is drawn; destroying
// the drawer destroys the function object. Overlays queue their drawing with the values they took
// during the frame, so that it happens in the layer's turn.
#pragma once

#include "Source/Game/render/Drawer.h"
#include "Source/Game/render/Render.h"
#include "core/Color4i.h"

#include <cstdint>
#include <utility>

template <class Function>
class FnDrawer : public Drawer
{
public:
    explicit FnDrawer(Function function) : m_function(std::move(function)) {}
    void Draw() override { m_function(); }

private:
    Function m_function;
};

// The layer of the overlays drawn over the objects in world space.
inline constexpr int32_t kOverlayLayer = 98;
inline constexpr Color4i kWhiteTint{255, 255, 255, 255};

// Queues fn into the layer with the tint; the drawer lives in the frame arena, so a steady frame
// allocates nothing for it.
template <class F>
void PushFnDrawer(int32_t layer, F fn, const Color4i& tint = kWhiteTint)
{
    Render* render = Render::Instance();
    render->PushDrawer(layer, render->NewDrawer<FnDrawer<F>>(std::move(fn)), tint);
}
