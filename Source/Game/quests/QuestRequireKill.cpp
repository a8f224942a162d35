// The kill requirement.
#include "Source/Game/quests/QuestRequireKill.h"

#include "Source/Game/quests/QuestRecordVersions.h"
#include "core/FileUtils.h"
#include "core/Properties.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// Bits of the category masks.
constexpr int32_t kCategoryBits = 0xFC00;
// The two codes that older files store, and today's codes for them; other old codes are dropped.
constexpr int32_t kOldMonsterCode = 512;
constexpr int32_t kOldAnimalCode = 56;
constexpr int32_t kMonsterCode = 35850;
// 16384 is 0x4000, wholly within the category bits, so Matches uses it as a mask; 35850 is 0x8C0A,
// with bits below them, and matches only itself.
constexpr int32_t kAnimalCode = 16384;
} // namespace

// A listed code with a bit outside 0xFC00 needs an exact match; one made of category bits alone
// takes any code that shares a bit with it. Listed 0x4000 takes a kill of 0x4003, but listed
// 0x4003 does not take 0x4000.
bool QuestRequireKill::Matches(int32_t d, int32_t c)
{
    if ((d & ~kCategoryBits) != 0)
        return c == d;
    return (c & d) != 0;
}

void QuestRequireKill::Load(const TiXmlElement* element)
{
    for (const String& name : XmlParam::GetStringList(element, "creatures", ','))
    {
        const int32_t code = Properties::InitTypeNames(name);
        // A zero code would be a mask without bits and match nothing, and a repeated code would
        // only lengthen the list and its saved record.
        if (code != 0 && std::find(m_codes.begin(), m_codes.end(), code) == m_codes.end())
            m_codes.push_back(code);
    }
    m_required = XmlParam::GetInt(element, "count", 0);
}

bool QuestRequireKill::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    std::vector<engRequestParam> values;
    int32_t killed = 0;
    if (code != QuestEventCode::Kill || !Children(data, values) || !IntAt(values, 0, killed))
        return false;
    // Returning at the first match counts a kill once, even when both an exact code and a category
    // in the list fit it.
    for (int32_t listed : m_codes)
        if (Matches(listed, killed))
            return CountOne();
    return false;
}

bool QuestRequireKill::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_codes.size()));
    for (int32_t listed : m_codes)
        ok = FileUtils::WriteInt(stream, listed) && ok;
    return SaveCounters(stream) && ok;
}

bool QuestRequireKill::LoadState(IByteStream& stream)
{
    const bool oldCodes = FileUtils::GetLoadVersion() < SaveVersion::kQuestKillTypeCodes;
    RecordIo io = RecordIo::Reader(stream);
    int32_t count = 0;
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 4))
        return false;
    // Dropped codes are still read, so that the counters after the list are found in their place.
    // An old list of 512, 7, 56 becomes 35850, 16384.
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t stored = 0;
        if (!io.Int(stored).Ok())
            return false;
        if (!oldCodes)
            m_codes.push_back(stored);
        else if (stored == kOldMonsterCode)
            m_codes.push_back(kMonsterCode);
        else if (stored == kOldAnimalCode)
            m_codes.push_back(kAnimalCode);
    }
    return LoadCounters(stream);
}
