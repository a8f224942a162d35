// Kills of listed creature types: an exact type code, or a category mask of bits within 0xFC00.
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

class QuestRequireKill : public QuestRequire
{
public:
    static constexpr const char* kElement = "kill";

    QuestRequireKill() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
    // Whether the listed code d takes the killed creature's code c.
    static bool Matches(int32_t d, int32_t c);
    const std::vector<int32_t>& GetCodes() const { return m_codes; }

private:
    std::vector<int32_t> m_codes;
};
