// Mip-level images: finding and loading the smaller versions, and the choice of one by zoom.
#include "Source/Game/render/qoMPImage.h"

#include "Source/Game/render/Scale.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engFileSys.h"

namespace
{
// The name that the levels' names start with: the image's name without a picture extension.
std::u16string LevelBase(std::u16string name)
{
    // The endings are tried in this order and the loop goes on after a hit, so "a.jpg.png" loses
    // both while "a.png.jpg" keeps ".png". The size test leaves a name that is nothing but an
    // ending whole.
    for (std::u16string_view ending : {u".png", u".jpg", u".tga"})
        if (name.size() > ending.size() && name.ends_with(ending))
            name.resize(name.size() - ending.size());
    return name;
}
} // namespace

qoMPImage* qoMPImage::Create(const String& name)
{
    if (name.empty())
        return nullptr;
    auto* image = new qoMPImage();
    image->m_name = name;
    image->Load(std::string(name));
    return image;
}

qoMPImage::~qoMPImage() { m_levels.clear(); }

// The caller owns the image returned; Precache puts it in m_levels, whose unique pointers delete
// it.
engImage* qoMPImage::CreateLevelImage(const std::u16string& name)
{
    auto* image = new engImage();
    image->LoadFromPath(name);
    if (image->IsLoaded())
        return image;
    delete image;
    return nullptr;
}

bool qoMPImage::Precache()
{
    if (!IsLoaded())
        return false;
    if (IsPrecached())
        return true;
    if (!engImage::Precache())
        return false;
    if (m_path.empty())
        return true;
    const std::u16string base = LevelBase(m_path);
    engFileSys* files = engFileSys::Instance();
    m_levels.clear();
    // Stops at the first gap: with only _mip1 and _mip3 present, one level is kept. This keeps
    // m_levels[0] as level 1, which GetHandle counts on.
    for (int n = 1;; ++n)
    {
        const std::u16string level = base + u"_mip" + Utf8ToWideString(std::to_string(n));
        if (!files->IsFileExist(level) && !files->IsFileExist(level + u".png") && !files->IsFileExist(level + u".jpg"))
            break;
        engImage* image = CreateLevelImage(level);
        if (!image)
            break;
        m_levels.emplace_back(image);
    }
    return true;
}

void qoMPImage::Unload()
{
    engImage::Unload();
    m_levels.clear();
}

int32_t qoMPImage::GetHandle()
{
    // This fills the levels, so it must come before m_levels is looked at. With a single level,
    // far zoom without details still gets the full image.
    Precache();
    const Scale* scale = Scale::Instance();
    if (scale->IsCloseZoom())
        return m_handle;
    if (scale->IsDetailVisible() && !m_levels.empty())
        return m_levels[0]->GetHandle();
    if (scale->IsFarZoom() && m_levels.size() >= 2)
        return m_levels[1]->GetHandle();
    return m_handle;
}
