// The land outline of the current level: for each row the leftmost and rightmost land column;
// outside that span lies the sea.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"

#include <cstdint>
#include <utility>
#include <vector>

class IByteStream;

class LevelPrism : public IInstance<LevelPrism>
{
public:
    // Builds the outline for a world of size {width, rows} from the top coast point (x0, y0) to
    // the bottom one (x1, y1), all in cells, and makes it the instance. Points outside the grid
    // are clamped into it; no row outside 0 .. rows - 1 is written.
    static LevelPrism* Build(int32_t width, int32_t rows, CellPos top, CellPos bottom);
    // The level builders put the outline's top coast point this many rows below the horizon.
    static constexpr int32_t kTopBelowHorizon = 3;

    // The row's (left, right); (0, 0) without an outline or outside it.
    std::pair<int32_t, int32_t> GetRowRange(int32_t row) const;
    // False only for a cell of an outlined row that lies left or right of the row's land.
    bool Contains(const CellPos& cell) const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetRows() const { return m_rows; }

    // Width, rows, then unless both are 0 the left and right columns of every row.
    void Save(IByteStream& stream) const;
    // False when the stream runs short or the sizes do not fit what remains; the outline is then
    // empty.
    bool Load(IByteStream& stream);

private:
    std::vector<int32_t> m_left;
    std::vector<int32_t> m_right;
    int32_t m_width = 0;
    int32_t m_rows = 0;
};
