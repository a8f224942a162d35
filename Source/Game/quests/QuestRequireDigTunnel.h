// A tunnel: the dug cells of listed block types, met once a group of them joined side by side is
// as long as the series.
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataBlocks.h"

#include <cstdint>
#include <vector>

class QuestRequireDigTunnel : public QuestRequire, public QuestRequireDataBlocks
{
public:
    static constexpr const char* kElement = "dig_tunnel";

    QuestRequireDigTunnel() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
    int32_t GetRequired() const override { return m_series; }
    bool IsComplete() const override { return m_progress >= m_series; }

    // The dug cells kept, at most kMaxCells of them.
    static constexpr size_t kMaxCells = 300;
    // Cells dropped after the first one when the list grows past kMaxCells.
    static constexpr size_t kTrimmedCells = 10;
    const std::vector<vec2i>& GetCells() const { return m_cells; }
    int32_t GetSeries() const { return m_series; }

private:
    // The size of the largest group of cells joined through side neighbours; counting stops at
    // the series length, which is then the answer.
    int32_t LargestGroup() const;
    void AddCell(const vec2i& cell);

    std::vector<vec2i> m_cells;
    int32_t m_series = 1;
};
