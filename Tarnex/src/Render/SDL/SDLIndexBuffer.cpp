// In-memory index buffer.
#include "Tarnex/src/Render/SDL/SDLIndexBuffer.h"

#include "Tarnex/src/Render/SDL/SDLBufferUpdate.h"

namespace Tarnex
{
// Holds the indices in a vector sized from params.count, empty for a negative count, and leaves
// writes to UpdateBufferElements.
SDLIndexBuffer::SDLIndexBuffer(const BufferParams& params)
    : AbstractIndexBuffer(params), m_elements(size_t(params.count > 0 ? params.count : 0))
{
}

void SDLIndexBuffer::Update(const void* data, int count, int first)
{
    UpdateBufferElements(m_elements, m_params, data, count, first);
}
} // namespace Tarnex
