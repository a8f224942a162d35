// A loaded sound: decoded whole or streamed while playing.
#pragma once

#include "Tarnex/src/Sound/AudioTypes.h"

#include <cstdint>

namespace Tarnex
{
class IAudioData
{
public:
    virtual ~IAudioData() = default;
    virtual AudioDataType GetType() const = 0;
    // Length in nanoseconds (whole milliseconds); 0 when unknown.
    virtual int64_t GetLength() const = 0;
};

class AbstractAudioData : public IAudioData
{
};
} // namespace Tarnex
