// Target side of safe references.
#include "core/SafeRef.h"

#include <algorithm>

SafeRefContainer::~SafeRefContainer()
{
    // Reset only nulls each reference's pointer; it never touches m_refs, so plain iteration holds.
    for (ISafeRef* ref : m_refs)
        ref->Reset();
}

void SafeRefContainer::RemoveRef(ISafeRef* ref)
{
    auto it = std::find(m_refs.begin(), m_refs.end(), ref);
    if (it != m_refs.end())
        m_refs.erase(it);
}
