// Tagged logger of an engine component.
#include "Tarnex/src/Log/ProxyLogger.h"

#include <utility>

namespace Tarnex
{
// Builds a tagged copy of each line for the next logger; in a chain of proxies the last one's tag
// comes first.
ProxyLogger::ProxyLogger(std::u16string tag, std::shared_ptr<ILogger> next)
    : m_tag(std::move(tag)), m_next(std::move(next))
{
}

int ProxyLogger::Log(int level, std::u16string_view text)
{
    if (!m_next)
        return 0;
    std::u16string line;
    line.reserve(m_tag.size() + text.size());
    line.append(m_tag).append(text);
    // The view passed on ends with this call, as line is local.
    return m_next->Log(level, line);
}
} // namespace Tarnex
