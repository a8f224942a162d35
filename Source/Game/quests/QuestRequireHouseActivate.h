// A room turned into a house; met by the first.
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

// Ties the house_activate element name to its requirement: the constructor hands the hash of that
// name to QuestRequire, whose counters are the only state, as no fields are added here.
class QuestRequireHouseActivate : public QuestRequire
{
public:
    static constexpr const char* kElement = "house_activate";

    QuestRequireHouseActivate() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
