// In-memory vertex buffer.
#include "Tarnex/src/Render/SDL/SDLVertexBuffer.h"

#include "Tarnex/src/Render/SDL/SDLBufferUpdate.h"

namespace Tarnex
{
// Keeps vertices in a vector sized from params.count, a negative count giving none, and leaves
// each write to UpdateBufferElements.
SDLVertexBuffer::SDLVertexBuffer(const BufferParams& params)
    : AbstractVertexBuffer(params), m_elements(size_t(params.count > 0 ? params.count : 0))
{
}

void SDLVertexBuffer::Update(const void* data, int count, int first)
{
    UpdateBufferElements(m_elements, m_params, data, count, first);
}
} // namespace Tarnex
