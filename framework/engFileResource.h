// Base of resources loaded from one file: keeps the path and reloads through Init.
#pragma once

#include "framework/engAbstractResource.h"

#include <string>

class engFileResource : public engAbstractResource
{
public:
    using engAbstractResource::engAbstractResource;

    // Releases what is loaded, stores the path and loads it with Init; whether it is loaded now.
    virtual bool LoadFromPath(const std::u16string& path);
    // The path is UTF-8.
    virtual bool Load(const std::string& path);
    const std::u16string& GetPath() const { return m_path; }

protected:
    std::u16string m_path;
};
