// The lurkers' listener of global cell events. Cell events come in two shapes: the dwarves' work
// events carry the cell as two integers, the position trackers' event as one cell; both reach the
// bound member function, and any other pack is ignored.
#pragma once

#include "core/IArguments.h"
#include "core/IContainer.h"
#include "core/Vec2.h"

#include <cstdint>
#include <tuple>

template <class Owner>
class LurkerCellEvent final : public IContainer
{
public:
    using Handler = void (Owner::*)(const vec2i& cell);
    LurkerCellEvent(Owner* owner, Handler handler) : m_owner(owner), m_handler(handler) {}

    void Invoke(const IArguments& arguments) override
    {
        if (const auto* one = dynamic_cast<const Arguments1<vec2i>*>(&arguments))
            (m_owner->*m_handler)(std::get<0>(one->Values()));
        else if (const auto* two = dynamic_cast<const Arguments2<int32_t, int32_t>*>(&arguments))
            (m_owner->*m_handler)(vec2i(std::get<0>(two->Values()), std::get<1>(two->Values())));
    }

private:
    Owner* m_owner;
    Handler m_handler;
};
