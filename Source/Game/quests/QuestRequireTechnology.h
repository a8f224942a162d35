// A researched technology at a place of the tree; met only on the event of that technology.
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

class QuestRequireTechnology : public QuestRequire
{
public:
    static constexpr const char* kElement = "technology";

    QuestRequireTechnology() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
    // Set by the technology tree, which makes these requirements.
    void SetNode(int32_t column, int32_t row)
    {
        m_column = column;
        m_row = row;
    }
    int32_t GetColumn() const { return m_column; }
    int32_t GetRow() const { return m_row; }

private:
    int32_t m_column = 0;
    int32_t m_row = 0;
};
