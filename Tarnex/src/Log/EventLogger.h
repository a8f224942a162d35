// The engine's root logger: every line becomes a log event in the engine's event queue.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <memory>

namespace Tarnex
{
class EventQueue;

class EventLogger : public AbstractLogger
{
public:
    explicit EventLogger(std::shared_ptr<EventQueue> queue);

    // Levels 1 to 3 are kept and every other level becomes 0; the queue stamps the time.
    // Returns the queue's result (its count), 0 without a queue.
    int Log(int level, std::u16string_view text) override;

    const std::shared_ptr<EventQueue>& Queue() const { return m_queue; }

private:
    std::shared_ptr<EventQueue> m_queue;
};
} // namespace Tarnex
