// The renderer's callback: SDL log output into the render log, profiler hooks, shader cache.
#include "Tarnex/src/Render/SDL/SDLCallback.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/LogRecord.h"
#include "Tarnex/src/Render/RenderLog.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tarnex
{
namespace
{
// Traces are formatted on the main thread only (SDL's other threads hand theirs over), so one
// buffer serves them all.
char s_traceBuffer[1024];

// Starts a line "<file name>:<line> " for the logger.
LogRecord& BeginAt(LogRecord& record, const char* file, uint16_t line)
{
    return record.AppendSource(file ? file : "", line).AppendWide(u" ");
}

// The SDL categories whose warnings and errors are worth seeing in the render log.
constexpr int kWatchedCategories[] = {SDL_LOG_CATEGORY_ERROR, SDL_LOG_CATEGORY_VIDEO, SDL_LOG_CATEGORY_RENDER,
                                      SDL_LOG_CATEGORY_SYSTEM};

// Messages SDL sent from its own threads, kept for the main thread; beyond this many the rest of
// a burst is dropped.
constexpr size_t kMaxPendingMessages = 256;

struct SdlMessage
{
    int category = 0;
    SDL_LogPriority priority = SDL_LOG_PRIORITY_WARN;
    std::string text;
};

// Every attached callback, newest last; SDL's messages go to the newest. SDL may call its log
// output on any of its threads (audio, input, the renderer's), while the loggers belong to the
// main thread: the route is shared under its lock, and messages from other threads wait here
// until the main thread delivers them. Reached through a pointer that is never freed, so that a
// callback released late in the program's exit still finds it.
struct SdlLogRoute
{
    std::mutex lock;
    std::vector<SDLCallback*> callbacks;
    // The thread that attached the first callback: the one the loggers belong to.
    std::thread::id owner;
    std::vector<SdlMessage> pending;
    SDL_LogOutputFunction previous = nullptr;
    void* previousUserdata = nullptr;
    SDL_LogPriority previousPriorities[std::size(kWatchedCategories)] = {};
};

SdlLogRoute& Route()
{
    static SdlLogRoute* s_route = new SdlLogRoute;
    return *s_route;
}

// Critical messages are fatal errors, errors and warnings become traces.
void Deliver(SDLCallback& target, int category, SDL_LogPriority priority, const char* message)
{
    // SDL gives no source position; the category stands in for the line.
    const uint16_t line = uint16_t(category);
    switch (priority)
    {
    case SDL_LOG_PRIORITY_CRITICAL: target.Fatal("SDL", line, category, message); break;
    case SDL_LOG_PRIORITY_ERROR: target.Trace("SDL", line, "CHECK %s\n", message); break;
    case SDL_LOG_PRIORITY_WARN: target.Trace("SDL", line, "WARN %s\n", message); break;
    default: break;
    }
}

// SDL's log output, on whichever thread SDL logs from.
void OnSdlLog(void*, int category, SDL_LogPriority priority, const char* message)
{
    if (!message || priority < SDL_LOG_PRIORITY_WARN)
        return;
    SdlLogRoute& route = Route();
    std::unique_lock guard(route.lock);
    if (route.callbacks.empty())
        return;
    if (std::this_thread::get_id() != route.owner)
    {
        if (route.pending.size() < kMaxPendingMessages)
            route.pending.push_back({category, priority, message});
        return;
    }
    // Callbacks come and go on the owning thread only, so the target outlives this call.
    SDLCallback* target = route.callbacks.back();
    guard.unlock();
    Deliver(*target, category, priority, message);
}
} // namespace

SDLCallback::SDLCallback(std::shared_ptr<IProfiler> profiler, std::shared_ptr<ILogger> logger)
    : m_logger(std::move(logger)), m_profiler(std::move(profiler))
{
}

SDLCallback::~SDLCallback()
{
    if (m_attached)
    {
        SdlLogRoute& route = Route();
        std::unique_lock guard(route.lock);
        std::erase(route.callbacks, this);
        const bool last = route.callbacks.empty();
        if (last)
            route.pending.clear();
        // SDL's own calls come after the lock is let go: a thread of SDL's may be waiting for it
        // while it holds SDL's log lock. The saved output is only touched on the owning thread.
        guard.unlock();
        if (last)
        {
            SDL_LogOutputFunction current = nullptr;
            void* userdata = nullptr;
            SDL_LogGetOutputFunction(&current, &userdata);
            if (current == &OnSdlLog)
                SDL_LogSetOutputFunction(route.previous, route.previousUserdata);
            for (size_t i = 0; i < std::size(kWatchedCategories); ++i)
                SDL_LogSetPriority(kWatchedCategories[i], route.previousPriorities[i]);
        }
    }
    m_cache.clear();
}

void SDLCallback::AttachToSdlLog()
{
    if (m_attached)
        return;
    SdlLogRoute& route = Route();
    std::unique_lock guard(route.lock);
    const bool first = route.callbacks.empty();
    if (first)
        route.owner = std::this_thread::get_id();
    route.callbacks.push_back(this);
    m_attached = true;
    guard.unlock();
    if (!first)
        return;
    SDL_LogGetOutputFunction(&route.previous, &route.previousUserdata);
    SDL_LogSetOutputFunction(&OnSdlLog, nullptr);
    for (size_t i = 0; i < std::size(kWatchedCategories); ++i)
    {
        route.previousPriorities[i] = SDL_LogGetPriority(kWatchedCategories[i]);
        if (route.previousPriorities[i] > SDL_LOG_PRIORITY_WARN)
            SDL_LogSetPriority(kWatchedCategories[i], SDL_LOG_PRIORITY_WARN);
    }
}

void SDLCallback::DeliverPending()
{
    if (!m_attached)
        return;
    SdlLogRoute& route = Route();
    std::vector<SdlMessage> messages;
    SDLCallback* target = nullptr;
    {
        std::lock_guard guard(route.lock);
        if (std::this_thread::get_id() != route.owner || route.pending.empty())
            return;
        messages.swap(route.pending);
        target = route.callbacks.back();
    }
    for (const SdlMessage& message : messages)
        Deliver(*target, message.category, message.priority, message.text.c_str());
}

void SDLCallback::Fatal(const char* file, uint16_t line, int code, const char* text)
{
    LogRecord record(m_logger.get(), kLogError);
    BeginAt(record, file, line).AppendNarrow(text).AppendWide(u"(").AppendInt(code).AppendWide(u")").Emit();
}

void SDLCallback::Trace(const char* file, uint16_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TraceVargs(file, line, format, args);
    va_end(args);
}

void SDLCallback::TraceVargs(const char* file, uint16_t line, const char* format, va_list args)
{
    if (!format)
        return;
    int level;
    if (std::strncmp(format, "WARN ", 5) == 0)
        level = kLogWarning;
    else if (std::strncmp(format, "CHECK ", 6) == 0)
        level = kLogError;
    else
        return;

    const int written = EngVsprintf(s_traceBuffer, sizeof(s_traceBuffer), format, args);
    if (written <= 0)
        return;
    std::string text(s_traceBuffer, size_t(written));
    // Traces end with a line break.
    text.pop_back();
    for (char& c : text)
        if (c == '\t')
            c = ' ';
    LogRecord record(m_logger.get(), level);
    BeginAt(record, file, line).AppendNarrow(text).Emit();
}

void SDLCallback::ProfilerBegin(const char* name, uint32_t, const char* file, uint16_t line)
{
    if (m_profiler)
        m_profiler->BeginSample(name, file, line);
}

void SDLCallback::ProfilerBeginLiteral(const char* name, uint32_t abgr, const char* file, uint16_t line)
{
    ProfilerBegin(name, abgr, file, line);
}

void SDLCallback::ProfilerEnd()
{
    if (m_profiler)
        m_profiler->EndSample();
}

uint32_t SDLCallback::CacheReadSize(uint64_t id) const
{
    auto it = m_cache.find(id);
    return it == m_cache.end() ? 0 : uint32_t(it->second->Size());
}

bool SDLCallback::CacheRead(uint64_t id, void* data, uint32_t size)
{
    auto it = m_cache.find(id);
    if (it == m_cache.end())
        return false;
    if (it->second->Size() != size)
    {
        RenderLogLine(m_logger, kLogError, "cacheRead", "Size mismatch");
        return false;
    }
    if (size > 0 && data)
        std::memcpy(data, it->second->Bytes(), size);
    return true;
}

void SDLCallback::CacheWrite(uint64_t id, const void* data, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_cache[id] =
        std::make_shared<VectorData>(bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>());
}

void SDLCallback::ScreenShot(const char*, uint32_t, uint32_t, uint32_t, const void*, uint32_t, bool)
{
    RenderLogLine(m_logger, kLogError, "screenShot", "Unimplemented");
}

void SDLCallback::CaptureBegin(uint32_t, uint32_t, uint32_t, int, bool)
{
    RenderLogLine(m_logger, kLogError, "captureBegin", "Unimplemented");
}

void SDLCallback::CaptureEnd() { RenderLogLine(m_logger, kLogError, "captureEnd", "Unimplemented"); }

void SDLCallback::CaptureFrame(const void*, uint32_t)
{
    RenderLogLine(m_logger, kLogError, "captureFrame", "Unimplemented");
}
} // namespace Tarnex
