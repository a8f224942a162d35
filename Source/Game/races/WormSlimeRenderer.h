// The slime that the digging worm leaves in the cells it tunnels through: for every cell of the
// world whether it holds slime and which slime picture it shows, drawn over the blocks of the
// visible cells, and the resources a slimed cell hands out when its block is destroyed.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class engImage;

class WormSlimeRenderer : public GameBehaviour
{
public:
    // The layer the slime is drawn in, over the blocks.
    static constexpr int32_t kLayer = 76;
    // Bytes of one cell in the saved state.
    static constexpr int32_t kSavedCellBytes = 13;

    struct Cell
    {
        // 1 no slime, 0 slime.
        uint8_t clean = 1;
        int32_t x = 0;
        int32_t y = 0;
        // Chooses the picture (modulo their number).
        int32_t variant = 0;
    };

    // Listens to "World_CrashBlock" from here to its destruction.
    WormSlimeRenderer();
    ~WormSlimeRenderer() override;

    // Makes a clean record for every cell of the owner's world and loads the pictures named by
    // "images" (comma-separated) in the folder "image_path".
    void Awake() override;
    // Gives the owner a ResourceDropBehaviour (its own, or a new one) with the "resources" list.
    void Start() override;
    // Queues the slime draw into layer 76 while there are cell records.
    void Render() override;
    // Width, height, then per cell in row order: clean byte, x, y, variant (13 bytes a cell).
    void SaveState(IByteStream& stream) override;
    // Records of another size are made afresh (all clean) before the cells are read; false on a
    // short read, and for a size whose cells cannot be in what is left of the stream.
    bool LoadState(IByteStream& stream) override;

    // A cell inside the grid gets slime with a random picture; nothing outside.
    void SetSlime(const vec2i& cell);
    // False outside the grid and without records.
    bool HasSlime(const vec2i& cell) const;
    // A block destroyed in a slimed cell drops the slime's resources once and cleans the cell.
    void OnBlockCrashed(const vec2i& cell, int32_t blockIndex);

    // Draws the slime of the visible cells now (the drawer's work in layer 76).
    void DrawSlime();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::vector<Cell>& GetCells() const { return m_cells; }
    size_t GetImageCount() const { return m_images.size(); }
    engImage* GetImage(size_t index) const { return m_images[index].get(); }

private:
    void MakeCells(int32_t width, int32_t height);
    Cell* Find(const vec2i& cell);

    std::vector<std::unique_ptr<engImage>> m_images;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<Cell> m_cells;
};
