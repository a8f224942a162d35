// Built blocks of listed types (with their child blocks, or inside a house) or with listed properties.
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataBlocks.h"
#include "Source/Game/quests/QuestRequireDataProps.h"

#include <cstdint>
#include <vector>

class QuestRequireBuildBlock : public QuestRequire, public QuestRequireDataBlocks, public QuestRequireDataProps
{
public:
    static constexpr const char* kElement = "build_block";

    QuestRequireBuildBlock() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
    bool IsAvailable() const override;

    bool WithChilds() const { return m_withChilds != 0; }
    bool InHouse() const { return m_inHouse != 0; }

private:
    // Neither is saved: read back from a save, both are off.
    uint8_t m_withChilds = 0;
    uint8_t m_inHouse = 0;
};
