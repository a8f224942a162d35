// The picture widget: drawing, its requests and its attribute.
#include "framework/layout/engLayoutImage.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

// Shows one picture with an effect drawn under or over it. Loading, sizing and resizing come from
// engLayoutImageHolder; here OnDraw sets the drawing order, hovering starts and stops the effect,
// and custom requests change or report the picture in slot 0.
ENG_LAYOUT_CLASS(engLayoutImage, "image");

namespace
{
// The engine's blend materials around a picture drawn without alpha.
constexpr int kMaterialOpaque = 0;
constexpr int kMaterialAlpha = 1;
} // namespace

engLayoutImage::engLayoutImage() : engLayoutImageHolder(1, 0)
{
    // A size to start with; the base class replaces it with the picture's own size unless resizing
    // is on.
    m_size = vec2f(50, 50);
    m_bounds.SetSize(m_size);
}

void engLayoutImage::LoadXml(const engXmlNode& element)
{
    engLayoutImageHolder::LoadXml(element);
    std::vector<double> numbers;
    if (ParseNumbers(element.GetAttributeText("noalpha"), numbers) && numbers.size() == 1)
        m_noAlpha = numbers[0] != 0 ? 1 : 0;
}

void engLayoutImage::SaveXml(engXmlNode& element) const
{
    engLayoutImageHolder::SaveXml(element);
    if (m_noAlpha)
        element.SetAttributeInt("noalpha", 1);
}

void engLayoutImage::OnDraw()
{
    if (m_effectBefore)
        DrawEffect();
    ApplyDrawColor();
    // The engine is fetched only for a picture without alpha, so a null pointer means the material
    // is left alone.
    IEngine* engine = m_noAlpha ? engGetEngine() : nullptr;
    if (engine)
        engine->SetMaterial(kMaterialOpaque);
    DrawImage(0, vec2f(0, 0));
    // Alpha blending is put back before the effect or another widget draws.
    if (engine)
        engine->SetMaterial(kMaterialAlpha);
    if (!m_effectBefore)
        DrawEffect();
}

void engLayoutImage::OnHoverChanged(bool inside)
{
    if (inside)
        StartEffect();
    else
        StopEffect(0);
}

void engLayoutImage::OnCustomRequest(const engRequest& request)
{
    switch (request.id - kRequestCustom)
    {
    case 0:
    {
        std::string name;
        if (request.value.ToString(name))
            SetImage(name, 0);
        else
            Notify(kRequestCustom, engRequestParam::FromText(GetImageName(0)));
        break;
    }
    case 1:
    {
        int32_t type = 0;
        if (request.value.ToInt(type))
            SetResizeType(type);
        break;
    }
    default: break;
    }
}

void engLayoutImage::CopyFrom(const engLayoutObject& object)
{
    engLayoutImageHolder::CopyFrom(object);
    // Copies the setting only when it is on, so a source without it does not clear this widget's
    // own.
    if (static_cast<const engLayoutImage&>(object).m_noAlpha)
        m_noAlpha = 1;
}
