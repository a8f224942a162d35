// Base of the framework's resources: a type code, an owner's tag and the precached flag that says
// whether the engine-side object exists yet.
#pragma once

#include "framework/engObject.h"

#include <cstdint>

class engAbstractResource : public engObject
{
public:
    // Type codes in use: 512 fonts, 2304 layout objects, -1 everything else.
    explicit engAbstractResource(int32_t type = -1) : m_type(type) {}

    virtual int32_t GetType() const { return m_type; }
    // Creates the engine-side resource now.
    virtual bool Precache() = 0;
    // Releases only the engine-side resource.
    virtual void Unload() = 0;
    virtual bool IsPrecached() const { return m_precached != 0; }
    virtual void SetTag(int32_t tag) { m_tag = tag; }
    virtual int32_t GetTag() const { return m_tag; }

protected:
    int32_t m_tag = -1;
    int32_t m_type = -1;
    int32_t m_precached = 0;
};
