// Loading a file resource from a path.
#include "framework/engFileResource.h"

#include "framework/engTextConv.h"

bool engFileResource::LoadFromPath(const std::u16string& path)
{
    Release();
    m_loaded = 0;
    m_path = path;
    Init();
    return IsLoaded();
}

bool engFileResource::Load(const std::string& path) { return LoadFromPath(engTextConv::Instance()->ToWide(path)); }
