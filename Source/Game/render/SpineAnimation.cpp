// The skeletal animation resource: its catalogue entry, lazy skeleton data, name lists and skins.
#include "Source/Game/render/SpineAnimation.h"

#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonPaths.h"
#include "Tarnex/libs/skeleton/SkeletonReader.h"
#include "Tarnex/libs/skeleton/SkeletonTimelines.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/XmlParam.h"
#include "framework/engFileSys.h"
#include "framework/engImage.h"
#include "framework/engLog.h"
#include "framework/engSpineRuntime.h"

#include <algorithm>
#include <tinyxml.h>

namespace
{
// A linear search keeps the names in the order they were first met, which a sorted set would lose.
void AddSpineNameOnce(std::vector<std::string>& names, const std::string& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

std::string SpineAttributeText(const TiXmlElement* element, const char* attribute)
{
    // A missing attribute gives an empty string. The temporary String lives until the returned
    // std::string has been built from its characters.
    return XmlParam::GetString(element, attribute, String()).c_str();
}
} // namespace

void FreeSpineSkin(SpineSkin& skin) { skin.reset(); }

SpineAnimation::~SpineAnimation()
{
    // Cached skins go first: their copied attachments delete their own pictures.
    m_skinCache.clear();
    m_skeletonData.reset();
}

std::string SpineAnimation::GetSkeletonPath() const
{
    std::string folder = m_folder;
    // "spine/hero//" with "hero.json" gives "spine/hero/hero.json".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder + "/" + m_json;
}

bool SpineAnimation::SkeletonFileExists() const
{
    // The path comes from data files and mods: it must stay inside the game's folders.
    const std::string path = GetSkeletonPath();
    // An empty json is ruled out first, since the path would then name just the folder. The file
    // system is asked only about a path that passed the other two tests.
    return !m_json.empty() && Skel::IsSafeRelativePath(path) && engFileSys::Instance()->IsFileExist(path);
}

// Events and mix pairs are appended to those already held, so this expects a freshly made
// resource. A null element changes nothing.
void SpineAnimation::LoadFromXml(const TiXmlElement* element)
{
    if (!element)
        return;
    const String mod = XmlParam::GetString(element, "mod", String());
    name = HashString(element->Value());
    m_folder = ModSystem::ExpandModPath(mod, XmlParam::GetString(element, "path", String())).c_str();
    m_json = SpineAttributeText(element, "json");
    // This must follow m_folder and m_json, from which the path is built. While the flag is false,
    // EnsureSkeletonData refuses to read.
    m_exists = SkeletonFileExists();
    scale = XmlParam::GetFloat(element, "scale", 1.0f);
    mirror = XmlParam::GetBool(element, "mirror", false);
    timeScale = XmlParam::GetFloat(element, "time_scale", 1.0f);
    forSpeed = static_cast<float>(XmlParam::GetInt(element, "for_speed", 0));
    offset = XmlParam::GetXY(element, "offset", vec2f(0.0f, 0.0f));

    if (const TiXmlElement* settings = element->FirstChildElement("settings"))
        for (const TiXmlElement* child = settings->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            // A child's tag is the animation name, except for "setup", which names it in its "ani"
            // attribute: <walk time_scale="2"/> and <setup ani="walk" time_scale="2"/> fill the
            // same record.
            std::string key = child->Value();
            if (key == "setup")
                key = SpineAttributeText(child, "ani");
            // The reference is good only until another record is added, so it is used within this
            // pass. If a name occurs twice the later element wins entirely, because each field is
            // written, with zero for a missing attribute.
            AnimSettings& record = GetSettings(HashName(key));
            record.timeScale = XmlParam::GetFloat(child, "time_scale", 0.0f);
            record.forSpeed = XmlParam::GetFloat(child, "for_speed", 0.0f);
            const vec2f at = XmlParam::GetXY(child, "offset", vec2f(0.0f, 0.0f));
            record.offsetX = at.x;
            record.offsetY = at.y;
        }

    for (const TiXmlElement* e = XmlParam::FindByPath(element, "events/event"); e; e = e->NextSiblingElement())
        events.push_back(
            {SpineAttributeText(e, "name"), XmlParam::GetInt(e, "frame", 0), SpineAttributeText(e, "for")});

    if (const TiXmlElement* mixing = element->FirstChildElement("mixing"))
    {
        // With "all" set, the single pairs are not read; the instance then sets the same mix time
        // between every two different animations.
        mixAll = XmlParam::GetBool(mixing, "all", false);
        mixTime = XmlParam::GetFloat(mixing, "time", 0.2f);
        if (!mixAll)
            for (const TiXmlElement* mix = mixing->FirstChildElement("mix"); mix; mix = mix->NextSiblingElement())
                mixPairs.push_back({SpineAttributeText(mix, "from"), SpineAttributeText(mix, "to")});
    }
}

// "data\spine\hero.json" gives the folder "data/spine" and the json "hero.json", which also
// becomes the resource's name. Offset, events, per-animation settings and mixing are left as they
// were.
void SpineAnimation::InitFromPath(const std::string& path)
{
    std::string normal = path;
    std::replace(normal.begin(), normal.end(), '\\', '/');
    const size_t slash = normal.rfind('/');
    if (slash != std::string::npos)
    {
        m_folder = normal.substr(0, slash);
        m_json = normal.substr(slash + 1);
    }
    else
    {
        m_json = normal;
    }
    name = HashString(m_json);
    m_exists = SkeletonFileExists();
    scale = 1.0f;
    mirror = false;
    timeScale = 1.0f;
    forSpeed = 0.0f;
}

// The file is read at most once with success; afterwards m_loaded answers. Instances call this
// before they build their own skeleton from the shared data.
bool SpineAnimation::EnsureSkeletonData()
{
    if (!m_exists)
        return false;
    if (m_loaded)
        return true;
    SpineAttachmentLoader loader(m_folder);
    Skel::SkeletonReader reader(loader);
    std::shared_ptr<Skel::SkeletonData> data = reader.ReadFile(GetSkeletonPath(), engSpineRuntime::FileReader());
    // The reader may report an error and still return data, so the message is logged in either
    // case, and only missing data makes the call fail.
    if (!reader.GetError().empty())
        engLog::Instance()->Write(engLogMessage(engLogError, reader.GetError()));
    if (!data)
    {
        // Later calls now stop at the first test instead of reading and logging again.
        m_exists = false;
        return false;
    }
    m_skeletonData = std::move(data);
    m_loaded = true;
    // Every animation an instance can play comes from this data: room for a record of each, so
    // that the first play of an animation without settings adds its record in place.
    const size_t records = m_settings.size() + m_skeletonData->animations.size();
    // The sum is an upper bound, as animations that already have settings are counted twice: 3
    // records and 10 animations reserve 13 places.
    m_settings.reserve(records);
    m_settingsIndex.reserve(records);
    return true;
}

// A binary search over m_settingsIndex finds the record. The index holds positions rather than
// pointers, so it stays right when m_settings grows, but a returned reference does not survive
// such growth.
SpineAnimation::AnimSettings& SpineAnimation::GetSettings(uint32_t animationHash)
{
    const auto found =
        std::lower_bound(m_settingsIndex.begin(), m_settingsIndex.end(), animationHash,
                         [](const std::pair<uint32_t, size_t>& entry, uint32_t hash) { return entry.first < hash; });
    if (found != m_settingsIndex.end() && found->first == animationHash)
        return m_settings[found->second];
    // The index entry takes the size before the push as its position, so it has to be inserted
    // first. Inserting at found keeps the hashes ascending: adding hash 40 and then 10 leaves the
    // index as (10, 1), (40, 0), while the records stay in order of arrival.
    m_settingsIndex.insert(found, {animationHash, m_settings.size()});
    m_settings.push_back(AnimSettings{});
    return m_settings.back();
}

// This list and the ones below are not const because the first request may read the skeleton file.
// Names come in the order of the data.
std::vector<std::string> SpineAnimation::GetAnimationNames()
{
    std::vector<std::string> names;
    if (EnsureSkeletonData())
        for (const auto& animation : m_skeletonData->animations)
            names.push_back(animation->GetName());
    return names;
}

std::vector<std::string> SpineAnimation::GetBoneNames()
{
    std::vector<std::string> names;
    if (EnsureSkeletonData())
        for (const Skel::BoneData& bone : m_skeletonData->bones)
            names.push_back(bone.name);
    return names;
}

std::vector<std::string> SpineAnimation::GetSlotNames()
{
    std::vector<std::string> names;
    if (EnsureSkeletonData())
        for (const Skel::SlotData& slot : m_skeletonData->slots)
            names.push_back(slot.name);
    return names;
}

std::vector<std::string> SpineAnimation::GetSkinNames()
{
    std::vector<std::string> names;
    if (EnsureSkeletonData())
        for (const SpineSkin& skin : m_skeletonData->skins)
            names.push_back(skin->GetName());
    return names;
}

std::vector<std::string> SpineAnimation::GetEventNames()
{
    std::vector<std::string> names;
    // Declared events need no skeleton data, so they are collected before the load is tried and
    // survive its failure.
    for (const EventDef& event : events)
        AddSpineNameOnce(names, event.name);
    if (!EnsureSkeletonData())
        return names;
    // The kind test is what makes the cast to EventTimeline valid. Keys without event data have no
    // name and are passed over.
    for (const auto& animation : m_skeletonData->animations)
        for (const auto& timeline : animation->GetTimelines())
            if (timeline->GetKind() == Skel::TimelineKind::Event)
                for (const Skel::Event& key : static_cast<const Skel::EventTimeline&>(*timeline).GetEvents())
                    if (key.data)
                        AddSpineNameOnce(names, key.data->name);
    return names;
}

// The pointers are borrowed from the skin and last only while it, or another owner, holds the
// attachments. A null skin gives an empty list.
std::vector<Skel::Attachment*> SpineAnimation::GetSkinAttachments(const Skel::Skin* skin, int32_t slotIndex)
{
    std::vector<Skel::Attachment*> out;
    if (skin)
        for (const Skel::Skin::Entry& entry : skin->GetEntries())
            if (entry.slotIndex == slotIndex)
                out.push_back(entry.attachment.get());
    return out;
}

void SpineAnimation::AddSkinEntries(Skel::Skin& target, const Skel::Skin& source, bool copyAttachments)
{
    // The entries are read from a copy of the list, so that a skin added to itself stays bounded.
    const std::vector<Skel::Skin::Entry> entries = source.GetEntries();
    for (const Skel::Skin::Entry& entry : entries)
    {
        // Without copying, both skins share the attachment object, so a change to it shows in
        // both.
        std::shared_ptr<Skel::Attachment> attachment = entry.attachment;
        if (copyAttachments)
        {
            // The empty image name keeps the picture of the original. An attachment that cannot be
            // copied is left out of the target.
            attachment = SpineAttachmentLoader::CopyAttachment(attachment.get(), std::string());
            if (!attachment)
                continue;
        }
        target.AddAttachment(entry.slotIndex, entry.name, std::move(attachment));
    }
}

SpineSkin SpineAnimation::CreateSkin(const Skel::Skin* source, const std::string& skinName,
                                     const std::string& imageName, bool copyAttachments, bool registered)
{
    auto skin = std::make_shared<Skel::Skin>(skinName);
    if (!EnsureSkeletonData())
        return skin;
    // The skin joins the data before it is filled. Both sides hold the same object, so the entries
    // added below appear there too; with a null source it stays listed but empty.
    if (registered)
        m_skeletonData->AddSkin(skin);
    if (!source)
        return skin;
    const std::vector<Skel::Skin::Entry> entries = source->GetEntries();
    for (const Skel::Skin::Entry& entry : entries)
    {
        std::shared_ptr<Skel::Attachment> attachment = entry.attachment;
        if (copyAttachments)
        {
            // Kinds without a picture (bounding boxes) are not copied: the new skin lacks them.
            attachment = SpineAttachmentLoader::CopyAttachment(attachment.get(), imageName);
            if (!attachment)
                continue;
        }
        skin->AddAttachment(entry.slotIndex, entry.name, std::move(attachment));
    }
    return skin;
}

Skel::Skin* SpineAnimation::GetRetexturedSkin(const std::string& skinName, const std::string& sourceSkin,
                                              const std::string& imageName)
{
    // The cache is searched by the new name alone, without comparing source or image, so one name
    // should stand for one such pair. A hit needs no skeleton data.
    for (const SpineSkin& cached : m_skinCache)
        if (cached->GetName() == skinName)
            return cached.get();
    if (!EnsureSkeletonData())
        return nullptr;
    const SpineSkin source = m_skeletonData->FindSkin(sourceSkin);
    if (!source)
        return nullptr;
    // The skin is not registered, so it does not appear in GetSkinNames. The cache keeps it alive,
    // and callers get a borrowed pointer.
    SpineSkin skin = CreateSkin(source.get(), skinName, imageName, true, false);
    m_skinCache.push_back(skin);
    return skin.get();
}

void SpineAnimation::UnloadImages()
{
    // m_skeletonData is null until the load has succeeded. Skins in m_skinCache are not visited
    // here, only those listed in the data.
    if (!m_loaded)
        return;
    for (const SpineSkin& skin : m_skeletonData->skins)
        for (const Skel::Skin::Entry& entry : skin->GetEntries())
            if (entry.attachment)
                if (engImage* image = SpineAttachmentLoader::ImageOf(*entry.attachment))
                    if (entry.attachment->GetType() != Skel::AttachmentType::BoundingBox)
                        image->Unload();
}
