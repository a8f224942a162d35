// The dwarf's drink trigger, low-health notice, spell-cast log and heal message.
#include "Source/Game/dwarves/WorkerCare.h"

#include "Source/Game/ai/Activities.h"
#include "core/FileUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Keeps three separate pieces of state for one dwarf: a countdown to its next drink, a latch for
// the low-health event and a log of casts. The update methods read the dwarf through the host and
// call back into it, while the cast query needs only the log. The heal message writer and reader
// share no state but must agree on the byte offsets.
constexpr uint8_t kCareHealMessageId = 104;

void CarePut32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace

void WorkerCare::UpdateDrinkTrigger(float dt)
{
    // Runs down even while the dwarf is busy, so after a long job the first idle update can fetch
    // at once.
    m_drinkCooldown -= dt;
    if (!m_host || m_host->GetState() != Activities::kStateStanding ||
        m_host->GetActivity() != Activities::kActivityNone || m_host->IsSteered() ||
        m_host->GetAffecterSpeed() != 1.0f || m_drinkCooldown > 0.0f)
        return;
    m_drinkCooldown = m_host->GetRetryDelay();
    m_host->FetchDrinkFromTable();
}

void WorkerCare::UpdateLowHealth()
{
    if (!m_host)
        return;
    const float health = m_host->GetHealth();
    // A sleeper below the line isn't flagged, so the event comes on the first update after it
    // wakes still hurt.
    if (health < kLowHealthLine && m_host->GetState() != Activities::kStateSleeping && !m_lowHealthFlag)
    {
        m_lowHealthFlag = 1;
        m_host->RaiseTroubleEvent(WorkerTypes::kEventLowHealth);
    }
    else if (health > kLowHealthLine)
        m_lowHealthFlag = 0;
}

bool WorkerCare::WasCastRecently(const VoduvResource* item, float now, float wait)
{
    for (size_t i = 0; i < m_spellLog.size();)
    {
        if (m_spellLog[i].resource != item)
        {
            ++i;
            continue;
        }
        if (now - m_spellLog[i].time <= wait)
            return true;
        // With now 12 and wait 5, an entry from 7 is recent and one from 6 is erased; i stays,
        // because the next entry moves into its place.
        m_spellLog.erase(m_spellLog.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return false;
}

void WorkerCare::WriteHealMessage(uint64_t id, float amount, float duration, const String& effect,
                                  std::array<uint8_t, WorkerTypes::kHealMessageSize>& out)
{
    out.fill(0);
    out[0] = kCareHealMessageId;
    CarePut32(&out[1], static_cast<uint32_t>(id));
    CarePut32(&out[5], static_cast<uint32_t>(id >> 32));
    CarePut32(&out[9], std::bit_cast<uint32_t>(amount));
    CarePut32(&out[13], std::bit_cast<uint32_t>(duration));
    // The name with its terminating zero when it fits; a longer one is cut to the field.
    const std::string name = effect.c_str();
    // A name that fills the whole field has no zero after it, so the reader must bound its scan by
    // the field size.
    std::memcpy(&out[17], name.data(), std::min(name.size(), WorkerTypes::kHealNameBytes));
}

bool WorkerCare::ReadHealMessage(const uint8_t* data, size_t size, WorkerTypes::HealMessage& out)
{
    if (!data || size < WorkerTypes::kHealMessageSize || data[0] != kCareHealMessageId)
        return false;
    out.id = static_cast<uint64_t>(FileUtils::Detail::Get32(data + 1)) |
             (static_cast<uint64_t>(FileUtils::Detail::Get32(data + 5)) << 32);
    out.amount = std::bit_cast<float>(FileUtils::Detail::Get32(data + 9));
    out.duration = std::bit_cast<float>(FileUtils::Detail::Get32(data + 13));
    // The numbers are already in out here, so its content counts only after true.
    if (!std::isfinite(out.amount) || !std::isfinite(out.duration))
        return false;
    const char* name = reinterpret_cast<const char*>(data + 17);
    out.effect.assign(name, strnlen(name, WorkerTypes::kHealNameBytes));
    return true;
}
