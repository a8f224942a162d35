// Making and releasing the engine image of a mip-level image.
#include "Source/Game/render/qoMPImage.h"

#include "Tarnex/src/IEngine.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engBaseObject.h"
#include "framework/engDataPath.h"

qoMPImage* qoMPImage::Create(const String& name)
{
    IEngine* engine = engGetEngine();
    if (!engine || !engDataPath::IsRelative(std::string_view(name)))
        return nullptr;
    const int32_t handle = engine->CreateImage(Utf8ToWideString(name).c_str(), 0);
    return handle >= 0 ? new qoMPImage(name, handle) : nullptr;
}

qoMPImage::~qoMPImage()
{
    if (IEngine* engine = engGetEngine())
        engine->ReleaseImage(m_handle);
}
