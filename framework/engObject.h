// Base of framework objects that acquire something (a file, a handle) and keep a loaded flag.
#pragma once

#include "framework/engBaseObject.h"

#include <cstdint>

class engObject : public engBaseObject
{
public:
    virtual ~engObject() = default;
    // Derived classes acquire what they describe here and set the flag.
    virtual void Init() {}
    // Derived classes give it back here and clear the flag.
    virtual void Release() {}
    virtual bool IsLoaded() const { return m_loaded != 0; }

protected:
    int32_t m_loaded = 0;
};
