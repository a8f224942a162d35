// Purchases in the shop.
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

// Binds the shop element name to a requirement without fields of its own: its whole state is the
// counters inherited from QuestRequire, which the save and load overrides carry.
class QuestRequireShop : public QuestRequire
{
public:
    static constexpr const char* kElement = "shop";

    QuestRequireShop() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
};
