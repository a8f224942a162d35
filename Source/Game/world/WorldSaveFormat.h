// The pieces of the world save stream that more than one of its files uses: the little-endian
// moves of the records, and the cell section (the grid's size and its cells), which
// WorldSaveCells.cpp holds and World::SaveWorld and World::LoadWorld call.
#pragma once

#include "core/FileUtils.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

class IByteStream;
class NeighbourMaskPass;
struct WorldCell;
struct WorldCellGrid;

namespace WorldSaveFormat
{
constexpr bool kWsLittleEndian = std::endian::native == std::endian::little;

// Little-endian moves; on a little-endian machine the value's own bytes are the stored form and
// are copied whole, which keeps the per-cell loops free of byte assembly.
inline void WsPut16(uint8_t* p, uint16_t v)
{
    if constexpr (kWsLittleEndian)
    {
        std::memcpy(p, &v, 2);
    }
    else
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}
inline uint16_t WsGet16(const uint8_t* p)
{
    if constexpr (kWsLittleEndian)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else
    {
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
}
inline void WsPut32(uint8_t* p, uint32_t v) { FileUtils::Detail::Put32(p, v); }
inline uint32_t WsGet32(const uint8_t* p) { return FileUtils::Detail::Get32(p); }

// ---- Cells ----
// Finds the block indices in use (used gets 1 at each index's 16 bits, never at -1's) and
// returns the used bounds.
std::array<int32_t, 4> WsScanCells(const WorldCellGrid& grid, std::vector<uint8_t>& used);
// The grid's size and its cells.
void WsWriteCells(IByteStream& stream, WorldCellGrid& grid);
// The grid's size; a size beyond the largest grid or more cells than the bytes left is refused.
bool WsReadGridSize(IByteStream& stream, int version, int32_t maxSize, int32_t& width, int32_t& height);
// Saved block index (as the 16 bits a cell holds) -> current index, from the block-name table.
std::vector<int16_t> WsBlockRemap(const std::map<int32_t, int32_t>& names);
// The cells, row by row; bounds receives the used bounds found on the way. On a short stream the
// grid keeps its size and the cells not read stay new ones.
bool WsReadCells(IByteStream& stream, int version, int32_t width, int32_t height, const std::vector<int16_t>& remap,
                 std::vector<WorldCell>& cells, std::array<int32_t, 4>& bounds, NeighbourMaskPass& masks);
} // namespace WorldSaveFormat
