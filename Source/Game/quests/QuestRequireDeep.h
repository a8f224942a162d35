// Digging deep: the deepest dug row below the ground row, kept as a maximum.
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

class QuestRequireDeep : public QuestRequire
{
public:
    static constexpr const char* kElement = "deep";

    QuestRequireDeep() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
