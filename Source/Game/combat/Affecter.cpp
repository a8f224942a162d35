// Creating affecters by name and collecting them.
#include "Source/Game/combat/Affecter.h"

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
