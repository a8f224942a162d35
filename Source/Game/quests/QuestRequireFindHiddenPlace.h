// Finding a hidden place; once found, every event answers that it is met.
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

class QuestRequireFindHiddenPlace : public QuestRequire
{
public:
    static constexpr const char* kElement = "find_hidden";

    QuestRequireFindHiddenPlace() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
