// Creating affecters by name and collecting them.
#include "Source/Game/combat/Affecter.h"

#include "core/FileUtils.h"

#include <cstddef>

std::unique_ptr<AffecterInterface> CreateAffecter(uint32_t nameHash)
{
    switch (nameHash)
    {
    case HashName("healt"):
    case HashName("speed"):
    case HashName("frost"):
    case HashName("beer"):
    case HashName("damage"):
    case HashName("armor"): return std::make_unique<AffecterValue<float>>(nameHash);
    default: return nullptr;
    }
}

void AffecterContainer::AddAffecter(std::unique_ptr<AffecterInterface> affecter)
{
    if (!affecter)
        return;
    for (auto& present : m_affecters)
        if (present->GetNameHash() == affecter->GetNameHash())
        {
            present->Absorb(*affecter);
            return;
        }
    m_affecters.push_back(std::move(affecter));
}

void AffecterContainer::UpdateAffecters(float dt)
{
    for (size_t i = 0; i < m_affecters.size();)
    {
        AffecterInterface& affecter = *m_affecters[i];
        affecter.Set(affecter.GetDuration() - dt);
        if (affecter.GetDuration() <= 0.0f)
            m_affecters.erase(m_affecters.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void AffecterContainer::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_affecters.size()));
    for (const auto& affecter : m_affecters)
    {
        const auto* valued = dynamic_cast<const AffecterValue<float>*>(affecter.get());
        FileUtils::WriteRaw32(stream, affecter->GetNameHash());
        FileUtils::WriteFloat32(stream, affecter->GetDuration());
        FileUtils::WriteFloat32(stream, valued ? valued->GetValue() : 0.0f);
    }
}

bool AffecterContainer::LoadState(IByteStream& stream)
{
    constexpr int kEntryBytes = 12;
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kEntryBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t hash = 0;
        float duration = 0.0f;
        float amount = 0.0f;
        if (!FileUtils::ReadRaw32(stream, hash) || !FileUtils::ReadFloat32(stream, duration) ||
            !FileUtils::ReadFloat32(stream, amount))
            return false;
        std::unique_ptr<AffecterInterface> affecter = CreateAffecter(hash);
        if (!affecter)
            continue;
        affecter->Set(duration);
        if (auto* valued = dynamic_cast<AffecterValue<float>*>(affecter.get()))
            valued->SetValue(amount);
        AddAffecter(std::move(affecter));
    }
    return true;
}
