// The creature's animation list from its definition: every "ani" entry numbered by the global name
// table and made into a skeletal or frame animation player, the skeletons shared by file.
#include "Source/Game/ai/AI.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/TextFields.h"
#include "core/XmlParam.h"

#include <string>
#include <vector>

namespace
{
std::string AttributeText(const TiXmlElement* node, const char* name)
{
    return std::string(XmlParam::GetString(node, name, String()).c_str());
}
} // namespace

Ref<SpineAnimationEntity> AI::AnimationSkeleton(const std::string& file)
{
    for (size_t i = 0; i < m_animationSkeletonFiles.size(); ++i)
        if (m_animationSkeletonFiles[i] == file)
            return m_animationSkeletons[i];
    SpineAnimator* animator = SpineAnimator::InstanceIfExists();
    Ref<SpineAnimationEntity> skeleton = animator ? animator->CreateEntityByName(file, 0) : Ref<SpineAnimationEntity>();
    if (skeleton)
    {
        m_animationSkeletonFiles.push_back(file);
        m_animationSkeletons.push_back(skeleton);
    }
    return skeleton;
}

Ref<IAnimation> AI::MakeListedAnimation(const std::string& value)
{
    const size_t split = value.find('\\');
    if (split == std::string::npos)
    {
        Animator* frames = Animator::InstanceIfExists();
        if (!frames)
            return Ref<IAnimation>();
        return frames->CreateEntityByName(HashString(value.c_str()));
    }
    const Ref<SpineAnimationEntity> skeleton = AnimationSkeleton(value.substr(0, split));
    if (!skeleton)
        return Ref<IAnimation>();
    // "names" after the backslash: a comma list played in turn, else one name or a "|" list of
    // alternatives, one chosen at random at each start.
    const std::string names = value.substr(split + 1);
    const std::vector<std::string> sequence = SplitTrimmed(names, ',');
    if (sequence.size() >= 2)
        return SpineAniWrapperMulti::Create(skeleton.Get(), String(names.c_str()), false);
    if (sequence.empty())
        return Ref<IAnimation>();
    if (SplitTrimmed(sequence[0], '|').size() >= 2)
        return SpineAniWrapperMulti::Create(skeleton.Get(), String(sequence[0].c_str()), true);
    return Ref<IAnimation>(new SpineAniWrapper(skeleton.Get(), String(sequence[0].c_str())));
}

void AI::LoadAnimationList(const TiXmlElement* definition, const char* element)
{
    const TiXmlElement* list = XmlParam::FindByPath(definition, element);
    if (!list)
        return;
    for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
    {
        const std::string name = AttributeText(ani, "name");
        // An entry without a name has no number to go to.
        if (name.empty())
            continue;
        const int32_t number = AnimationNumber(String(name.c_str()));
        if (number <= 0 || static_cast<size_t>(number) >= m_animations.size() ||
            m_animations[static_cast<size_t>(number)])
            continue;
        if (Ref<IAnimation> made = MakeListedAnimation(AttributeText(ani, "ani")))
            m_animations[static_cast<size_t>(number)] = made;
    }
}
