// A logger that puts its component's tag in front of every line and hands the line on.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <memory>
#include <string>

namespace Tarnex
{
class ProxyLogger : public AbstractLogger
{
public:
    ProxyLogger(std::u16string tag, std::shared_ptr<ILogger> next);

    // Passes the level and the tag followed by the text to the next logger; 0 without one.
    int Log(int level, std::u16string_view text) override;

    const std::u16string& Tag() const { return m_tag; }
    const std::shared_ptr<ILogger>& Next() const { return m_next; }

private:
    std::u16string m_tag;
    std::shared_ptr<ILogger> m_next;
};
} // namespace Tarnex
