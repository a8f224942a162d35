// A timer that calls a member function of an object when it fires.
#pragma once

#include "framework/engTimer.h"

template <class T>
class engCallMethodTimer : public engTimer
{
public:
    using Method = void (T::*)();

    // The object must outlive the timer, or remove it from the timer manager first.
    engCallMethodTimer(const HashString& name, T* object, Method method)
        : engTimer(name), m_object(object), m_method(method)
    {
    }

    void OnTimer() override
    {
        if (m_object && m_method)
            (m_object->*m_method)();
    }

private:
    T* m_object;
    Method m_method;
};
