// Built-in and custom materials and the current one.
#include "Tarnex/src/Graphics/MaterialTable.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/Material.h"
#include "Tarnex/src/Render/RenderTypes.h"
#include "Tarnex/src/Resource/ResourceDB.h"

#include <string>

namespace Tarnex
{
// Keeps blend materials in the resource registry and tells the render queue which one to draw
// with. The built-ins must be registered before the first StartFrame, which selects one of them.
// The current id here and the material held by the queue record the same choice twice, so after
// the queue drops its own, StartFrame or ApplyCurrentMaterial has to supply it again.
void MaterialTable::RegisterBuiltins()
{
    if (!m_context.resources)
        return;
    struct Builtin
    {
        int id;
        const char16_t* name;
        int source, destination;
    };
    static constexpr Builtin kBuiltins[] = {
        {Material::kSolid, u"material/solid", kBlendOne, kBlendInvSrcAlpha},
        {Material::kAlpha, u"material/alpha", kBlendSrcAlpha, kBlendInvSrcAlpha},
        {Material::kAdditive, u"material/additive", kBlendSrcAlpha, kBlendOne},
    };
    for (const Builtin& builtin : kBuiltins)
    {
        auto material = std::make_shared<Material>(builtin.source, builtin.destination);
        material->SetName(builtin.name);
        m_context.resources->RegisterBuiltin(builtin.id, std::move(material), builtin.name, 0);
    }
}

void MaterialTable::StartFrame()
{
    m_current = Material::kAlpha;
    // Applied directly, because SetMaterial would return early if alpha were already current,
    // though the queue's Reset has dropped its material.
    ApplyCurrentMaterial();
}

void MaterialTable::SetMaterial(int id)
{
    if (id == m_current || !m_context.resources)
        return;
    std::shared_ptr<Material> material = m_context.resources->GetAs<Material>(id);
    // An unknown handle leaves the current material in force.
    if (!material)
        return;
    m_current = id;
    m_context.queue.SetMaterial(std::move(material));
}

int MaterialTable::CreateMaterial()
{
    if (!m_context.resources)
        return ResourceDB::kNoResource;
    // Both factors are zero until SetMaterialBlend sets them.
    auto material = std::make_shared<Material>();
    material->SetName(u"Custom" + Utf8ToWideString(std::to_string(m_created)));
    ++m_created;
    return m_context.resources->Register(std::move(material), u"", 0, ResourceDB::kNoResource);
}

void MaterialTable::SetMaterialBlend(int id, int sourceFactor, int destinationFactor)
{
    if (!m_context.resources)
        return;
    if (std::shared_ptr<Material> material = m_context.resources->GetAs<Material>(id))
        material->SetBlend(sourceFactor, destinationFactor);
}

void MaterialTable::ApplyCurrentMaterial()
{
    m_context.queue.SetMaterial(m_context.resources ? m_context.resources->GetAs<Material>(m_current) : nullptr);
}
} // namespace Tarnex
