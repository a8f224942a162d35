// POSIX machine description.
#include "Tarnex/src/System/PosixSystemInfo.h"

#include <unistd.h>

namespace Tarnex
{
PosixSystemInfo::PosixSystemInfo()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // Clamped before the cast, since 65536 would become 0; sysconf's failure value, -1, ends as 1.
    if (n > 0xFFFF)
        n = 0xFFFF;
    m_processorCount = static_cast<uint16_t>(n < 1 ? 1 : n);
}
} // namespace Tarnex
