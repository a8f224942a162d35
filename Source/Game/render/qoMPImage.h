// An image with mip levels for the far zoom steps of the world view.
// Stand-in: one engine image made from the name, no smaller levels; the level pictures and the
// choice of level by zoom come with the mip-level images.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class qoMPImage : public ReferenceCount
{
public:
    // A new image of the named picture, or null when the engine cannot make one (no engine, a
    // missing picture, or a name that is not a relative path inside the data folders).
    static qoMPImage* Create(const String& name);
    ~qoMPImage() override;
    qoMPImage(const qoMPImage&) = delete;
    qoMPImage& operator=(const qoMPImage&) = delete;

    // The engine image handle.
    int32_t GetHandle() const { return m_handle; }
    const String& GetName() const { return m_name; }

private:
    qoMPImage(const String& name, int32_t handle) : m_name(name), m_handle(handle) {}

    String m_name;
    int32_t m_handle;
};
