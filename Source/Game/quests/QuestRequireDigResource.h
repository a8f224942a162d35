// Resources thrown out by breaking blocks: listed ones, and those with a listed property.
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataProps.h"
#include "Source/Game/quests/QuestRequireDataResources.h"

#include <cstdint>
#include <vector>

class QuestRequireDigResource : public QuestRequire, public QuestRequireDataProps, public QuestRequireDataResources
{
public:
    static constexpr const char* kElement = "dig_res";

    QuestRequireDigResource() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
