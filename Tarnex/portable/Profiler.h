// Profiler interface and the scope that brackets one sample.
#pragma once

#include <memory>

namespace Tarnex
{
class IProfiler
{
public:
    virtual ~IProfiler() = default;
    virtual void BeginSample(const char* name, const char* file, int line) = 0;
    virtual void EndSample() = 0;
};

class AbstractProfiler : public IProfiler
{
};

// The engine's profiler: samples cost nothing.
class DummyProfiler final : public AbstractProfiler
{
public:
    void BeginSample(const char*, const char*, int) override {}
    void EndSample() override {}
};

// Holding a shared pointer keeps the profiler alive until the sample ends, even if its other
// owners let go meanwhile. A null profiler is accepted and makes the scope do nothing.
class ProfileScope
{
public:
    ProfileScope(std::shared_ptr<IProfiler> profiler, const char* name, const char* file, int line)
        : m_profiler(std::move(profiler))
    {
        if (m_profiler)
            m_profiler->BeginSample(name, file, line);
    }
    ~ProfileScope()
    {
        if (m_profiler)
            m_profiler->EndSample();
    }
    // A copy would call EndSample a second time for one BeginSample. Deleting the copy operations
    // also leaves the scope without a move.
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    std::shared_ptr<IProfiler> m_profiler;
};
} // namespace Tarnex
