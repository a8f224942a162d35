// Filling and searching the execution order.
#include "Source/Game/objects/ExecutionOrder.h"

// Fills a table parallel to the listed names with class types, which IndexOf then searches by
// type; a listed class has no place until it is bound.
void ExecutionOrder::Bind(std::string_view name, const std::type_info& type)
{
    const int32_t index = IndexOfName(name);
    if (index >= 0)
        m_types[static_cast<size_t>(index)] = &type;
}

int32_t ExecutionOrder::IndexOf(const std::type_info& type) const
{
    // Places with no class bound hold null and are passed over.
    for (size_t i = 0; i < m_types.size(); ++i)
        if (m_types[i] && *m_types[i] == type)
            return static_cast<int32_t>(i);
    return -1;
}
