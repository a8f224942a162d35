// A house of at least the area: the largest house so far, kept as a maximum (not clamped).
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

class QuestRequireHouseArea : public QuestRequire
{
public:
    static constexpr const char* kElement = "house_area";

    QuestRequireHouseArea() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
