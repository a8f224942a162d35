// Stand-in for the engine's tagged proxy logger while it is not there yet: puts a tag in front of
// every line and hands it to the next logger.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <memory>
#include <string>

namespace Tarnex
{
class TaggedLogger : public AbstractLogger
{
public:
    TaggedLogger(std::u16string tag, std::shared_ptr<ILogger> next) : m_tag(std::move(tag)), m_next(std::move(next)) {}
    int Log(int level, std::u16string_view text) override
    {
        if (!m_next)
            return 0;
        std::u16string line = m_tag;
        line.append(text);
        return m_next->Log(level, line);
    }

private:
    std::u16string m_tag;
    std::shared_ptr<ILogger> m_next;
};
} // namespace Tarnex
