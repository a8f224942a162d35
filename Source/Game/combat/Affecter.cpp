// The affecters' steps, their creation by name, the container's frame and the affecter record.
#include "Source/Game/combat/Affecter.h"

#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"

#include <cstddef>
#include <string_view>
#include <utility>

float AffecterInterface::Advance(float dt)
{
    if (IsFinished())
        return 0.0f;
    m_elapsed += dt;
    // The update that finishes it counts only the time up to the end, so that the whole
    // amount is applied exactly whatever the frame times.
    return m_elapsed > m_duration ? dt - (m_elapsed - m_duration) : dt;
}

void AffecterInterface::SaveState(IByteStream& stream) const
{
    FileUtils::WriteFloat32(stream, m_amount);
    FileUtils::WriteFloat32(stream, m_elapsed);
    FileUtils::WriteFloat32(stream, m_duration);
}

bool AffecterInterface::LoadState(IByteStream& stream)
{
    return FileUtils::ReadFloat32(stream, m_amount) && FileUtils::ReadFloat32(stream, m_elapsed) &&
           FileUtils::ReadFloat32(stream, m_duration);
}

void AffHealt::Update(float dt)
{
    if (IsFinished())
        return;
    const float step = Advance(dt);
    if (m_owner && m_duration > 0.0f)
        m_owner->ChangeHealth(m_amount * step / m_duration);
}

void AffHealt::Merge(const AffecterInterface& other)
{
    float remaining = m_duration - m_elapsed;
    if (!(remaining > 0.0f))
        remaining = 0.0f;
    else if (remaining > m_duration)
        remaining = m_duration;
    const float rest = m_duration > 0.0f ? m_amount * remaining / m_duration : 0.0f;
    m_amount = other.GetValue() + rest;
    m_duration = other.GetDuration() + remaining;
    m_elapsed = 0.0f;
}

void AffSpeed::Update(float dt)
{
    if (IsFinished())
        return;
    Advance(dt);
    if (m_owner)
        m_owner->SetSpeed(m_owner->GetSpeed() * m_amount);
}

void AffFrost::Update(float dt)
{
    const bool running = !IsFinished();
    AffSpeed::Update(dt);
    if (running && m_owner)
        m_owner->SetFrozen(true);
}

void AffDamage::Update(float dt)
{
    if (IsFinished())
        return;
    Advance(dt);
    if (m_owner)
        m_owner->SetDamage(m_owner->GetDamage() * m_amount);
}

void AffArmor::Update(float dt)
{
    if (IsFinished())
        return;
    Advance(dt);
    if (m_owner)
        m_owner->SetArmor(m_owner->GetArmor() * m_amount);
}

std::unique_ptr<AffecterInterface> CreateAffecter(uint32_t nameHash)
{
    switch (nameHash)
    {
    case HashName("healt"): return std::make_unique<AffHealt>();
    case HashName("speed"): return std::make_unique<AffSpeed>();
    case HashName("frost"): return std::make_unique<AffFrost>();
    case HashName("beer"): return std::make_unique<AffBeer>();
    case HashName("damage"): return std::make_unique<AffDamage>();
    case HashName("armor"): return std::make_unique<AffArmor>();
    case HashName("poison"): return std::make_unique<AffPoison>();
    default: return nullptr;
    }
}

bool AffecterContainer::AddAffecter(std::unique_ptr<AffecterInterface> affecter)
{
    if (!affecter)
        return false;
    const std::string_view name = affecter->Name();
    for (auto& present : m_affecters)
        if (name == present->Name())
        {
            present->Merge(*affecter);
            return false;
        }
    affecter->SetOwner(this);
    m_affecters.push_back(std::move(affecter));
    return true;
}

bool AffecterContainer::HasAffecter(const char* name) const
{
    const std::string_view wanted = name ? name : "";
    for (const auto& present : m_affecters)
        if (wanted == present->Name())
            return true;
    return false;
}

float AffecterContainer::PendingHealth() const
{
    float pending = 0.0f;
    for (const auto& affecter : m_affecters)
        pending += affecter->PendingAmount(0);
    return pending;
}

void AffecterContainer::UpdateAffecters(float dt)
{
    m_speed = 1.0f;
    m_frozen = false;
    m_damage = 1.0f;
    m_armor = 1.0f;
    for (size_t i = 0; i < m_affecters.size();)
    {
        m_affecters[i]->Update(dt);
        if (!m_affecters[i]->IsFinished())
        {
            ++i;
            continue;
        }
        // The last one takes the finished one's place and runs next, in this same frame.
        m_affecters[i] = std::move(m_affecters.back());
        m_affecters.pop_back();
    }
}

void AffecterContainer::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_affecters.size()));
    for (const auto& affecter : m_affecters)
    {
        FileUtils::WriteString(stream, affecter->Name());
        affecter->SaveState(stream);
    }
}

namespace
{
// Before names were stored, an entry named its affecter by the case-insensitive sdbm hash of the
// name; only these five were ever stored so.
std::unique_ptr<AffecterInterface> CreateFromOldHash(uint64_t id)
{
    for (const char* name : {"healt", "speed", "frost", "beer", "damage"})
        if (id == HashNoCaseSdbm(name))
            return CreateAffecter(HashName(name));
    return nullptr;
}
} // namespace

bool AffecterContainer::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    const bool leastForm = version >= SaveVersion::kAffecterLeastForm && version < SaveVersion::kAffecterRecord;
    // The smallest entry: three floats after a 4-byte hash, or an empty name, or (least form) no
    // more than a 4-byte hash and two floats.
    const int entryBytes = leastForm ? 12 : 16;
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, entryBytes))
        return false;
    if (leastForm)
        return LoadLeastForm(stream, count);
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<AffecterInterface> affecter;
        if (version >= SaveVersion::kNamesNotHashes)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            affecter = CreateAffecter(HashName(name));
        }
        else
        {
            uint64_t id = 0;
            if (!FileUtils::ReadId64(stream, id, version))
                return false;
            affecter = CreateFromOldHash(id);
        }
        if (!affecter || !affecter->LoadState(stream))
            return false;
        affecter->SetOwner(this);
        m_affecters.push_back(std::move(affecter));
    }
    return true;
}

bool AffecterContainer::LoadLeastForm(IByteStream& stream, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t hash = 0;
        float left = 0.0f;
        float amount = 0.0f;
        if (!FileUtils::ReadRaw32(stream, hash) || !FileUtils::ReadFloat32(stream, left) ||
            !FileUtils::ReadFloat32(stream, amount))
            return false;
        // The least form's reader passed over a name no affecter bears; so does this one.
        std::unique_ptr<AffecterInterface> affecter = CreateAffecter(hash);
        if (!affecter)
            continue;
        // The least form kept the time left: the affecter starts again over it.
        affecter->SetValue(amount);
        affecter->SetDuration(left);
        affecter->SetOwner(this);
        m_affecters.push_back(std::move(affecter));
    }
    return true;
}
