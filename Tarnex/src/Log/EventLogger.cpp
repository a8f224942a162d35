// Root logger over the event queue.
#include "Tarnex/src/Log/EventLogger.h"

#include "Tarnex/src/Event/EventQueue.h"

#include <utility>

namespace Tarnex
{
// Posts each line to the event queue, which it co-owns.
EventLogger::EventLogger(std::shared_ptr<EventQueue> queue) : m_queue(std::move(queue)) {}

int EventLogger::Log(int level, std::u16string_view text)
{
    if (!m_queue)
        return 0;
    // A level of 7 or -1 is posted as 0, so only named levels reach the queue.
    if (level != kLogDebug && level != kLogWarning && level != kLogError)
        level = kLogInfo;
    return m_queue->PostLog(level, text, 0, 0);
}
} // namespace Tarnex
