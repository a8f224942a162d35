// Crafts of listed products.
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataResources.h"

#include <cstdint>
#include <vector>

// Combines two bases: QuestRequire brings the counters and the hashed element name,
// QuestRequireDataResources the product list. Load, SaveState and LoadState are overridden so that
// both parts are handled together.
class QuestRequireVoduv : public QuestRequire, public QuestRequireDataResources
{
public:
    static constexpr const char* kElement = "voduv";

    QuestRequireVoduv() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
