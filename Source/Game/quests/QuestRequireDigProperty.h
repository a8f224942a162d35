// Dug blocks with listed properties (of the block type or its base); each property counts.
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataProps.h"

#include <cstdint>
#include <vector>

class QuestRequireDigProperty : public QuestRequire, public QuestRequireDataProps
{
public:
    static constexpr const char* kElement = "dig_property";

    QuestRequireDigProperty() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
