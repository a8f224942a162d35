// Receives the renderer's errors and traces (SDL's log output) and hands them to the render log;
// also keeps the profiler hooks and an in-memory shader cache.
#pragma once

#include "Tarnex/portable/Profiler.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Log/ILogger.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>

namespace Tarnex
{
class SDLCallback
{
public:
    SDLCallback(std::shared_ptr<IProfiler> profiler, std::shared_ptr<ILogger> logger);
    ~SDLCallback();
    SDLCallback(const SDLCallback&) = delete;
    SDLCallback& operator=(const SDLCallback&) = delete;

    // Logs "file:line text(code)" as an error; the program goes on.
    void Fatal(const char* file, uint16_t line, int code, const char* text);
    // Logs traces starting "WARN " as warnings and "CHECK " as errors; others are dropped.
    void TraceVargs(const char* file, uint16_t line, const char* format, va_list args);
    void Trace(const char* file, uint16_t line, const char* format, ...) __attribute__((format(printf, 4, 5)));

    void ProfilerBegin(const char* name, uint32_t abgr, const char* file, uint16_t line);
    void ProfilerBeginLiteral(const char* name, uint32_t abgr, const char* file, uint16_t line);
    void ProfilerEnd();

    uint32_t CacheReadSize(uint64_t id) const;
    bool CacheRead(uint64_t id, void* data, uint32_t size);
    void CacheWrite(uint64_t id, const void* data, uint32_t size);

    // Screenshots and frame capture are not offered.
    void ScreenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
                    uint32_t size, bool yflip);
    void CaptureBegin(uint32_t width, uint32_t height, uint32_t pitch, int format, bool yflip);
    void CaptureEnd();
    void CaptureFrame(const void* data, uint32_t size);

    // Routes SDL's log output here while the callback lives. SDL keeps one output function per
    // process: the newest attached callback hears it, and the output SDL had before is put back
    // when the last one goes. The thread that attaches first owns the logging: messages SDL
    // sends from its other threads wait until that thread calls DeliverPending.
    void AttachToSdlLog();
    // On the owning thread: logs the messages SDL's other threads sent since the last call.
    void DeliverPending();

private:
    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<IProfiler> m_profiler;
    // Compiled-program blobs by id, kept for the life of the process.
    std::map<uint64_t, std::shared_ptr<VectorData>> m_cache;

    bool m_attached = false;
};
} // namespace Tarnex
