// A draw callback that holds a function object and calls it when its layer is drawn; destroying
// the drawer destroys the function object.
#pragma once

#include "Source/Game/render/Drawer.h"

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
