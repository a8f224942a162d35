// The world's size and cell size.
#include "Source/Game/world/World.h"

#include "core/Config.h"

#include <algorithm>

void World::Reset()
{
    if (const Config* config = Config::InstanceIfExists(); config && config->blocksize > 0)
        m_cellSize = config->blocksize;
}

void World::Resize(int32_t width, int32_t height)
{
    m_width = std::clamp(width, 0, kMaxSize);
    m_height = std::clamp(height, 0, kMaxSize);
}
