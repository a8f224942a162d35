// A particle-system definition: its defaults and how a "ParticleSystem" element of an effect file
// is read.
#include "framework/engParticleSystem.h"

#include "Tarnex/portable/Portable.h"
#include "core/BaseString.h"
#include "framework/engDataPath.h"
#include "framework/engParticleManager.h"

namespace
{
constexpr engParticleSystem::Range kParticlePercentRange{0, 100};
constexpr engParticleSystem::Range kParticleWideRange{0, 2000};
constexpr engParticleSystem::Range kParticleOverLifeRange{0, 200};

const char* const kParticleAngleTypes[] = {"align", "random", "specify"};

// The texture as stored: lower case, cut at its last ".png".
std::string ParticleTextureName(const char* text)
{
    String name(text);
    name.ToLower();
    const size_t at = name.rfind(".png");
    if (at != std::string::npos)
        name.erase(at);
    return name;
}
} // namespace

engParticleSystem::engParticleSystem(engParticleEmitter* owner, const std::string& name)
    : m_owner(owner),
      m_name(name),
      m_visibility({0, 100}, kParticlePercentRange),
      m_life({0, 10}, kParticleWideRange, {0, 0}, kParticleWideRange),
      m_number({0, 1}, kParticleWideRange, {0, 0}, kParticleWideRange),
      m_size({0, 50}, kParticleWideRange, {0, 0}, kParticleWideRange, kParticleOverLifeRange),
      m_height({0, 50}, kParticleWideRange, {0, 0}, kParticleWideRange, kParticleOverLifeRange),
      m_velocity({0, 0}, kParticleWideRange, {0, 0}, kParticleWideRange, kParticleOverLifeRange),
      m_weight({0, 0}, {-1000, 2000}, {0, 0}, kParticleWideRange, {-100, 200}),
      m_spin({0, 0}, {-200, 400}, {0, 0}, kParticleWideRange, {-100, 200}),
      m_motion({0, 0}, kParticleWideRange, {0, 0}, kParticleWideRange, kParticleOverLifeRange)
{
    // Until a file says otherwise a system is white and opaque.
    m_colorGradient.keys.push_back({255, 255, 255, 0.0f});
    m_alphaGradient.keys.push_back({255, 0.0f});
    m_colorGradient.Rebuild();
    m_alphaGradient.Rebuild();
}

bool engParticleSystem::LoadXml(engXmlNode element)
{
    m_refX = m_refY = 0;
    m_animated = m_intense = m_singleParticle = 0;

    element.GetAttribute("Name", m_name);
    if (const char* texture = element.GetAttributeText("Texture"))
    {
        m_texture = ParticleTextureName(texture);
        // The picture and its frame file are looked for under the effects' folder; a name that
        // would leave the data folders is not looked for at all.
        if (!m_texture.empty() && !engDataPath::IsRelative(m_texture))
        {
            engParticleManager::Warn("Particle texture '" + m_texture +
                                     "' refused: not a relative path inside the data folders");
            m_texture.clear();
        }
    }

    element.GetAttribute2i("drawOffset", m_drawOffsetX, m_drawOffsetY);
    element.GetAttributeInt("maxnum", m_maxNumber);
    element.GetAttributeInt("Intense", m_intense);
    element.GetAttributeInt("SingleParticle", m_singleParticle);
    element.GetAttributeInt("Animated", m_animated);
    // Older files spell the key with its last letters swapped.
    if (!element.GetAttributeInt("RandomStartFrame", m_randomStartFrame))
        element.GetAttributeInt("RandomStartFrmae", m_randomStartFrame);
    element.GetAttributeInt("AnimSpeed", m_animSpeed);
    element.GetAttributeInt("KeepAlign", m_keepAlign);

    if (!element.GetAttribute2i("ref", m_refX, m_refY))
        if (const engXmlNode ref = element.GetChild("RefPoint"); ref.IsValid())
        {
            ref.GetAttributeInt("x", m_refX);
            ref.GetAttributeInt("y", m_refY);
        }

    if (const engXmlNode angle = element.GetChild("ParticleAngle"); angle.IsValid())
    {
        m_angleType = angle.GetAttributeEnum("Type", kParticleAngleTypes, 3, kAngleAlign);
        angle.GetAttributeFloat("Specify", m_specifiedAngle);
        angle.GetAttributeInt("Range", m_angleRange);
        angle.GetAttributeInt("Offset", m_angleOffset);
    }

    if (const engXmlNode colors = element.GetChild("Colors"); colors.IsValid())
    {
        m_colorGradient.keys.clear();
        m_alphaGradient.keys.clear();
        m_colorType = kColorOverLife;
        m_alphaMode = 0;
        colors.GetAttributeInt("Repeat", m_repeat);
        colors.GetAttributeInt("ColorType", m_colorType);
        // Only the three known types choose a colour at all; any other would leave a particle
        // with the colour of whatever record it reuses.
        if (m_colorType < kColorOverLife || m_colorType > kColorRandomKey)
            m_colorType = kColorOverLife;
        colors.GetAttributeInt("AlphaRepeat", m_alphaRepeat);
        // A component a key leaves out stays what the key before it had (white, opaque at first).
        ColorGradient::Key colour{255, 255, 255, 0.0f};
        for (engXmlNode key = colors.GetChild("Color"); key.IsValid(); key = key.GetNextNamed("Color"))
        {
            colour.time = 0.0f;
            key.GetAttributeFloat("Time", colour.time);
            if (!key.GetAttribute3i("color", colour.r, colour.g, colour.b))
            {
                key.GetAttributeInt("r", colour.r);
                key.GetAttributeInt("g", colour.g);
                key.GetAttributeInt("b", colour.b);
            }
            m_colorGradient.keys.push_back(colour);
        }
        AlphaGradient::Key alpha{255, 0.0f};
        for (engXmlNode key = colors.GetChild("Alpha"); key.IsValid(); key = key.GetNextNamed("Alpha"))
        {
            alpha.time = 0.0f;
            key.GetAttributeFloat("Time", alpha.time);
            key.GetAttributeByte("a", alpha.alpha);
            m_alphaGradient.keys.push_back(alpha);
        }
        m_colorGradient.Rebuild();
        m_alphaGradient.Rebuild();
    }

    m_visibility.LoadXml(element, "Visibility");
    m_life.LoadXml(element, "Life");
    m_number.LoadXml(element, "Number");
    if (m_size.LoadXml(element, "Size"))
        m_uniformSize = 1;
    else
    {
        m_size.LoadXml(element, "SizeX");
        m_height.LoadXml(element, "SizeY");
        m_uniformSize = 0;
    }
    m_velocity.LoadXml(element, "Velocity");
    m_weight.LoadXml(element, "Weight");
    m_spin.LoadXml(element, "Spin");
    m_motion.LoadXml(element, "MotionRand");
    return true;
}
