// Reading skeletons with or without an atlas.
#include "framework/engSpineSkeletonData.h"

#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/AtlasAttachmentLoader.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonReader.h"
#include "core/TextFormat.h"
#include "framework/engDataPath.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"
#include "framework/engSpineAttachmentLoader.h"
#include "framework/engSpineInstance.h"
#include "framework/engSpineRuntime.h"
#include "framework/engTextConv.h"

namespace
{
// Turns a path into shared skeleton data in stages. Init cuts and checks the path and sets the
// loaded flag, Precache parses the json through one of two attachment loaders, and CreateInstance
// builds a new skeleton on the data kept here. Precache tests the loaded flag and CreateInstance
// calls Precache itself, so Init is the only step a caller must run first. A failed read is logged
// and leaves the precached flag unset, so the next call tries again.
void LogSkeletonError(const std::string& text)
{
    engLog::Instance()->Write(engLogMessage(engLogError, "Spine: " + text));
}
} // namespace

// A base destructor can no longer reach this override, so the skeleton is given up here.
engSpineSkeletonData::~engSpineSkeletonData() { engSpineSkeletonData::Release(); }

// "units/hero" gives "units", while a bare "hero" gives "hero", a folder of the skeleton's own
// name.
std::string engSpineSkeletonData::PictureFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

void engSpineSkeletonData::Init()
{
    if (IsLoaded())
        return;
    // "hero/hero.json" becomes "hero/hero" and a path without the ending stays as it is, so both
    // spellings lead to the same files.
    const size_t at = m_path.rfind(u".json");
    if (at != std::u16string::npos)
        m_path.erase(at);
    if (m_path.empty())
        return;
    // Skeleton names come from layouts and mods: they must stay inside the data folders.
    if (!engDataPath::IsRelative(m_path))
    {
        engLog::Instance()->Write(engLogMessage(engLogWarning, u"Refused skeleton name '" + m_path +
                                                                   u"': not a relative path inside the data folders"));
        return;
    }
    // Reached only by names that passed the check above; a refused name stays unloaded, which
    // makes Precache return false.
    if (engFileSys::Instance()->IsFileExist(m_path + u".json"))
        m_loaded = 1;
}

void engSpineSkeletonData::Release()
{
    Unload();
    m_loaded = 0;
}

bool engSpineSkeletonData::Precache()
{
    if (!IsLoaded())
        return false;
    if (IsPrecached())
        return true;
    const std::string name = engTextConv::Instance()->ToUtf8(m_path);

    // The atlas, when the skeleton has one; a damaged atlas is reported and the skeleton is read
    // as one without.
    std::shared_ptr<Skel::Atlas> atlas;
    const std::string atlasPath = name + ".atlas";
    if (engFileSys::Instance()->IsFileExist(atlasPath))
    {
        std::string error;
        atlas =
            Skel::Atlas::ReadFile(atlasPath, engSpineRuntime::FileReader(), engSpineRuntime::TextureLoader(), error);
        if (!atlas)
            LogSkeletonError(error);
    }
    // Taken from the parsed atlas, not from the file's existence: a damaged atlas gives 0,
    // matching the loader chosen below.
    m_atlasUsed = atlas ? 1 : 0;

    std::string error;
    if (atlas)
    {
        Skel::AtlasAttachmentLoader loader(atlas);
        Skel::SkeletonReader reader(loader);
        m_skeletonData = reader.ReadFile(name + ".json", engSpineRuntime::FileReader());
        // Copied out because the reader ends with this block, while the message is logged after
        // it.
        error = reader.GetError();
    }
    else
    {
        engSpineAttachmentLoader loader(PictureFolder(name));
        Skel::SkeletonReader reader(loader);
        m_skeletonData = reader.ReadFile(name + ".json", engSpineRuntime::FileReader());
        error = reader.GetError();
    }
    if (!m_skeletonData)
    {
        std::string text = "Can't load skeleton %1";
        LogSkeletonError(ReplaceArg(text, name));
        if (!error.empty())
            LogSkeletonError(error);
        return false;
    }
    m_precached = 1;
    return true;
}

void engSpineSkeletonData::Unload()
{
    if (!IsPrecached())
        return;
    m_precached = 0;
    // Gives up this object's share only; data that another shared pointer still holds lives on.
    m_skeletonData.reset();
}

engSpineInstance* engSpineSkeletonData::CreateInstance()
{
    if (!Precache())
        return nullptr;
    return new engSpineInstance(std::make_unique<Skel::Skeleton>(m_skeletonData), m_atlasUsed);
}
