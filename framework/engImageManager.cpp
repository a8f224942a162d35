// The image list of the application.
#include "framework/engImageManager.h"

#include "framework/engImage.h"
#include "framework/engImagePack.h"
#include "framework/engImagePart.h"
#include "framework/engLog.h"
#include "framework/engTextConv.h"

#include <algorithm>

// Owns a list of images and keeps each one's back pointer and managed flag in step with it. Images
// enter through AddImage, which CreateImage also uses, and an image is taken off the list before
// it is released, whether singly, by tag or all together. Packs are handed to the caller unlisted,
// but they keep a pointer to this manager and create and delete their frame images through it.
engImageManager::~engImageManager() { engImageManager::ReleaseAll(); }

void engImageManager::ReleaseAll()
{
    // Each image leaves the list before its Release, so the release does not come back here.
    std::vector<engImage*> images;
    images.swap(m_images);
    for (engImage* image : images)
    {
        image->m_managed = 0;
        image->m_manager = nullptr;
        image->Release();
        delete image;
    }
}

engImage* engImageManager::CreateImage(const std::u16string& name, const engRecti* part)
{
    // The part image copies the rectangle, so the caller's may be a temporary.
    engImage* image = part ? new engImagePart(*part) : new engImage();
    image->LoadFromPath(name);
    // A failed load is only logged, so the caller gets a listed image either way and must ask
    // IsLoaded to tell.
    if (!image->IsLoaded())
        engLog::Instance()->Write(engLogMessage(engLogWarning, u"can't load '" + name + u"' image"));
    return AddImage(image);
}

engImage* engImageManager::CreateImage(const std::string& name, const engRecti* part)
{
    return CreateImage(engTextConv::Instance()->ToWide(name), part);
}

engImagePack* engImageManager::CreateImagePack(const std::u16string& name)
{
    auto* pack = new engImagePack(this);
    pack->LoadFromPath(name);
    return pack;
}

engImagePack* engImageManager::CreateImagePack(const std::string& name)
{
    return CreateImagePack(engTextConv::Instance()->ToWide(name));
}

void engImageManager::ReleaseByTag(int32_t tag)
{
    for (size_t i = 0; i < m_images.size();)
    {
        // The local copy matters: DeleteImage takes a reference and erases the list entry before
        // using it, so passing the slot itself would leave it naming the next image.
        engImage* image = m_images[i];
        // Erasing moves the next image into slot i, so i advances only when nothing was deleted.
        // With tags 5, 5, 7 and tag 5, both deletions happen at i = 0.
        if (image->GetTag() == tag)
            DeleteImage(image);
        else
            ++i;
    }
}

void engImageManager::ReleaseImage(engImage* image)
{
    if (!image)
        return;
    // Once off the list the image is no longer destroyed by ReleaseAll, so that falls to the
    // caller.
    RemoveImage(image);
    image->Release();
}

void engImageManager::DeleteImage(engImage*& image)
{
    if (!image)
        return;
    RemoveImage(image);
    image->Release();
    delete image;
    image = nullptr;
}

void engImageManager::PrecacheAll()
{
    for (engImage* image : m_images)
        image->Precache();
}

void engImageManager::UnloadAll()
{
    for (engImage* image : m_images)
        image->Unload();
}

engImage* engImageManager::AddImage(engImage* image)
{
    if (!image)
        return nullptr;
    // An image is listed by one manager at most, once.
    if (image->m_manager)
        image->m_manager->RemoveImage(image);
    // Adding an image that is already listed here moves it to the end.
    m_images.push_back(image);
    image->m_managed = 1;
    image->m_manager = this;
    return image;
}

void engImageManager::RemoveImage(engImage* image)
{
    auto it = std::find(m_images.begin(), m_images.end(), image);
    if (it != m_images.end())
        m_images.erase(it);
    if (image && image->m_manager == this)
    {
        image->m_managed = 0;
        image->m_manager = nullptr;
    }
}
