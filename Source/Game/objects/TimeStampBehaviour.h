// Keeps the world-clock time at which it was awoken, through saves, so that other code can tell
// older objects from newer ones by their stamps.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class TimeStampBehaviour : public GameBehaviour
{
public:
    // Saveable, so that its object's record carries the stamp.
    TimeStampBehaviour();

    // Takes the world clock. A loaded behaviour is awoken before its saved stamp is read, which
    // then replaces it.
    void Awake() override;
    // The stamp alone (the float's bits as one 32-bit value): no enabled byte, so a disabled
    // stamp comes back enabled.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    float GetStamp() const { return m_stamp; }
    void SetStamp(float stamp) { m_stamp = stamp; }

private:
    float m_stamp = 0.0f;
};
