// Resources a dwarf picks up (or fish it catches): listed ones, and those with a listed property.
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataProps.h"
#include "Source/Game/quests/QuestRequireDataResources.h"

#include <cstdint>
#include <vector>

class QuestRequireCollectRes : public QuestRequire, public QuestRequireDataResources, public QuestRequireDataProps
{
public:
    static constexpr const char* kElement = "collect";

    QuestRequireCollectRes() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
