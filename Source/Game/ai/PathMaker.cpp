// Path requests answered with the straight path.
#include "Source/Game/ai/PathMaker.h"

void PathMaker::Request(const vec2i& from, const vec2i& to, uint32_t flags, const Completion& completion)
{
    ++m_requests;
    m_lastFlags = flags;
    if (m_container)
        m_container->SetPoints(from == to ? std::vector<vec2i>{from} : std::vector<vec2i>{from, to});
    if (completion)
        completion(m_container != nullptr, *this);
}
