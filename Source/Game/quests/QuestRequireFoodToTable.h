// Food put on tables.
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

// Needs no fields or lists of its own: the goal and progress live in the QuestRequire base, which
// is given the hash of the element name on construction.
class QuestRequireFoodToTable : public QuestRequire
{
public:
    static constexpr const char* kElement = "food_to_table";

    QuestRequireFoodToTable() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
