// Machine description from the POSIX system: the online processor count.
#pragma once

#include "Tarnex/src/System/ISystemInfo.h"

namespace Tarnex
{
class PosixSystemInfo : public AbstractSystemInfo
{
public:
    // Reads the processor count once (at least 1).
    PosixSystemInfo();

    int32_t GetValue() const override { return m_value; }
    uint16_t GetProcessorCount() const override { return m_processorCount; }
    const std::string& GetModel() const override { return m_model; }

private:
    int32_t m_value = 0;
    uint16_t m_processorCount = 1;
    std::string m_model = "Unknown";
};
} // namespace Tarnex
