// Work cycles at devices of one kind (a property number).
#pragma once

#include "Source/Game/quests/QuestRequire.h"

#include <cstdint>
#include <vector>

// Joins the use_device element name with one extra field, the device's property number, on which
// both event matching and IsAvailable rest. It is 0 until Load or LoadState fills it, and callers
// can only read it.
class QuestRequireUseDevice : public QuestRequire
{
public:
    static constexpr const char* kElement = "use_device";

    QuestRequireUseDevice() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
    bool IsAvailable() const override;
    int32_t GetDevice() const { return m_device; }

private:
    int32_t m_device = 0;
};
