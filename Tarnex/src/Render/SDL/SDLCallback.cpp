// The renderer's callback: SDL log output into the render log, profiler hooks, shader cache.
#include "Tarnex/src/Render/SDL/SDLCallback.h"

#include "Tarnex/src/Portable/Portable.h"
#include "Tarnex/src/Render/RenderLog.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>

namespace Tarnex
{
namespace
{
// Traces are formatted on the main thread only, so one buffer serves them all.
char s_traceBuffer[1024];

std::string SourcePrefix(const char* file, uint16_t line)
{
    std::string_view name = file ? file : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    return std::string(name) + ":" + std::to_string(line);
}

void LogText(const std::shared_ptr<ILogger>& logger, int level, const std::string& text)
{
    if (!logger)
        return;
    bool ok = true;
    std::u16string wide = Utf8ToWideString(text, &ok);
    if (!ok)
    {
        wide.clear();
        for (unsigned char c : text)
            wide += char16_t(c);
    }
    logger->Log(level, wide);
}

// The SDL categories whose warnings and errors are worth seeing in the render log.
constexpr int kWatchedCategories[] = {SDL_LOG_CATEGORY_ERROR, SDL_LOG_CATEGORY_VIDEO, SDL_LOG_CATEGORY_RENDER,
                                      SDL_LOG_CATEGORY_SYSTEM};

// SDL's log output: critical messages are fatal errors, errors and warnings become traces.
void OnSdlLog(void* userdata, int category, SDL_LogPriority priority, const char* message)
{
    auto* self = static_cast<SDLCallback*>(userdata);
    if (!self || !message)
        return;
    // SDL gives no source position; the category stands in for the line.
    const uint16_t line = uint16_t(category);
    switch (priority)
    {
    case SDL_LOG_PRIORITY_CRITICAL: self->Fatal("SDL", line, category, message); break;
    case SDL_LOG_PRIORITY_ERROR: self->Trace("SDL", line, "CHECK %s\n", message); break;
    case SDL_LOG_PRIORITY_WARN: self->Trace("SDL", line, "WARN %s\n", message); break;
    default: break;
    }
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
        SDL_LogOutputFunction current = nullptr;
        void* userdata = nullptr;
        SDL_LogGetOutputFunction(&current, &userdata);
        if (userdata == this)
            SDL_LogSetOutputFunction(reinterpret_cast<SDL_LogOutputFunction>(m_previousOutput), m_previousUserdata);
        for (size_t i = 0; i < std::size(kWatchedCategories); ++i)
            SDL_LogSetPriority(kWatchedCategories[i], SDL_LogPriority(m_previousPriorities[i]));
    }
    m_cache.clear();
}

void SDLCallback::AttachToSdlLog()
{
    if (m_attached)
        return;
    SDL_LogOutputFunction previous = nullptr;
    SDL_LogGetOutputFunction(&previous, &m_previousUserdata);
    m_previousOutput = reinterpret_cast<void*>(previous);
    SDL_LogSetOutputFunction(&OnSdlLog, this);
    for (size_t i = 0; i < std::size(kWatchedCategories); ++i)
    {
        const SDL_LogPriority priority = SDL_LogGetPriority(kWatchedCategories[i]);
        m_previousPriorities[i] = int(priority);
        if (priority > SDL_LOG_PRIORITY_WARN)
            SDL_LogSetPriority(kWatchedCategories[i], SDL_LOG_PRIORITY_WARN);
    }
    m_attached = true;
}


void SDLCallback::Fatal(const char* file, uint16_t line, int code, const char* text)
{
    LogText(m_logger, kLogError, SourcePrefix(file, line) + " " + (text ? text : "") + "(" + std::to_string(code) + ")");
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
    LogText(m_logger, level, SourcePrefix(file, line) + " " + text);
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
    return it == m_cache.end() ? 0 : uint32_t(it->second->GetSize());
}

bool SDLCallback::CacheRead(uint64_t id, void* data, uint32_t size)
{
    auto it = m_cache.find(id);
    if (it == m_cache.end())
        return false;
    if (it->second->GetSize() != size)
    {
        RenderLogLine(m_logger, kLogError, "cacheRead", "Size mismatch");
        return false;
    }
    if (size > 0 && data)
        std::memcpy(data, it->second->GetData(), size);
    return true;
}

void SDLCallback::CacheWrite(uint64_t id, const void* data, uint32_t size)
{
    auto blob = std::make_shared<VectorData>(data ? size : 0);
    if (data && size > 0)
        std::memcpy(blob->GetData(), data, size);
    m_cache[id] = std::move(blob);
}

void SDLCallback::ScreenShot(const char*, uint32_t, uint32_t, uint32_t, const void*, uint32_t, bool)
{
    RenderLogLine(m_logger, kLogError, "screenShot", "Unimplemented");
}

void SDLCallback::CaptureBegin(uint32_t, uint32_t, uint32_t, int, bool)
{
    RenderLogLine(m_logger, kLogError, "captureBegin", "Unimplemented");
}

void SDLCallback::CaptureEnd()
{
    RenderLogLine(m_logger, kLogError, "captureEnd", "Unimplemented");
}

void SDLCallback::CaptureFrame(const void*, uint32_t)
{
    RenderLogLine(m_logger, kLogError, "captureFrame", "Unimplemented");
}
} // namespace Tarnex
