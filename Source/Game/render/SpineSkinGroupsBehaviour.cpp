// Random skins combined out of groups.
#include "Source/Game/render/SpineSkinGroupsBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>

// Picks one skin name per configured group and merges the named skins into one for the object's
// skeleton. Awake fills m_groups, LoadState can replace the chosen names, and Start combines
// whatever names are there, so saved choices take effect only if loaded between the two. Start
// records the result in m_combinedSkins, from which FreeSkins releases it.
REGISTER_GAME_BEHAVIOUR(SpineSkinGroupsBehaviour)

SpineSkinGroupsBehaviour::~SpineSkinGroupsBehaviour() { FreeSkins(); }

void SpineSkinGroupsBehaviour::Awake()
{
    // A repeated awake (a new configuration) chooses afresh rather than adding groups.
    m_groups.clear();
    std::unique_ptr<engXml> doc = LoadConfigXml();
    if (!doc)
        return;
    for (engXmlNode node = doc->GetRoot().GetChild("groups").GetFirstChild(); node.IsValid(); node = node.GetNext())
    {
        Group group;
        for (const String& name : XmlParam::GetStringList(node.Element(), "value", ','))
            group.candidates.emplace_back(name.c_str());
        // The test keeps an empty list from being indexed; such a group has no chosen name.
        if (!group.candidates.empty())
            group.chosen =
                group.candidates[static_cast<size_t>(Random::Int(static_cast<int>(group.candidates.size())))];
        // Groups without candidates are kept too, because the save matches names to groups by
        // position alone.
        m_groups.push_back(std::move(group));
    }
}

void SpineSkinGroupsBehaviour::Start()
{
    SpineAnimationEntity* entity = GetOwner() ? GetOwner()->GetSpineEntity() : nullptr;
    if (!entity || !entity->EnsureLoaded())
        return;
    const Skel::SkeletonData* data = entity->GetResource()->GetSkeletonData().get();
    SpineSkin combined;
    for (const Group& group : m_groups)
    {
        const auto& skins = data->skins;
        auto found = std::find_if(skins.begin(), skins.end(), [&](const std::shared_ptr<Skel::Skin>& skin) {
            return skin && skin->GetName() == group.chosen;
        });
        // A name that no skin has leaves the combination built so far unchanged.
        if (found != skins.end())
            combined = entity->CombineSkin(combined, found->get(), kCombinedSkinName, false);
    }
    if (!combined)
        return;
    // The empty skin goes on first, so the combined one is not set directly over the previous
    // skin.
    entity->SetSkin(SpineSkin());
    entity->SetSkin(combined);
    m_combinedSkins.push_back(combined);
}

void SpineSkinGroupsBehaviour::OnDestroy() { FreeSkins(); }

void SpineSkinGroupsBehaviour::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_groups.size()));
    for (const Group& group : m_groups)
        FileUtils::WriteString(stream, group.chosen);
}

bool SpineSkinGroupsBehaviour::LoadState(IByteStream& stream)
{
    uint32_t count = 0;
    if (!FileUtils::ReadRaw32(stream, count))
        return false;
    // The count is read as signed: 0xFFFFFFFF becomes -1 and counts as no stored names.
    const size_t stored = static_cast<int32_t>(count) > 0 ? static_cast<size_t>(count) : 0;
    for (size_t i = 0; i < std::min(stored, m_groups.size()); ++i)
        if (!FileUtils::ReadString(stream, m_groups[i].chosen))
            return false;
    return true;
}

void SpineSkinGroupsBehaviour::FreeSkins()
{
    for (SpineSkin& skin : m_combinedSkins)
        FreeSpineSkin(skin);
    // Emptying the list lets both OnDestroy and the destructor call this without freeing a skin
    // twice.
    m_combinedSkins.clear();
}
