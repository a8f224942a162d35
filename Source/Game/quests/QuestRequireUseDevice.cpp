// The use_device requirement.
#include "Source/Game/quests/QuestRequireUseDevice.h"

#include "core/HashString.h"
#include "core/Properties.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

// Counts UseDevice events whose first value equals the device number that Load resolves from the
// device attribute. The number is saved ahead of the counters and must be read back in that order.
void QuestRequireUseDevice::Load(const TiXmlElement* element)
{
    m_required = XmlParam::GetInt(element, "count", 0);
    m_device = Properties::ParseNames(HashString(XmlParam::GetString(element, "device", String())));
}

bool QuestRequireUseDevice::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t kind = 0;
    if (code != QuestEventCode::UseDevice || !Children(data, values) || !IntAt(values, 0, kind))
        return false;
    // The kind is compared first because CountOne changes the progress; an event of another device
    // must not reach it.
    return kind == m_device && CountOne();
}

bool QuestRequireUseDevice::SaveState(IByteStream& stream) const
{
    RecordIo io = RecordIo::Writer(stream);
    int32_t device = m_device;
    return io.Int(device).Ok() && SaveCounters(stream);
}

bool QuestRequireUseDevice::LoadState(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    return io.Int(m_device).Ok() && LoadCounters(stream);
}

// Availability is asked for the same number that OnEvent compares.
bool QuestRequireUseDevice::IsAvailable() const { return AnyPropertyAvailable({m_device}); }
