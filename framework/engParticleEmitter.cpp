// Particle effect definitions: defaults, reading an effect file's root element, and the
// bookkeeping of the running instances made from a definition.
#include "framework/engParticleEmitter.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <string>

const char* const engParticleEmitter::kChannelNames[kChannelCount] = {
    "Life",       "Number",       "Size",          "Velocity",      "Weight", "Spin", "MotionRand", "Zoom",
    "Visibility", "TintStrength", "EmissionAngle", "EmissionRange", "Angle",  "X",    "Y"};

namespace
{
const char* const kParticleShapeNames[engParticleEmitter::kShapeCount] = {"point",   "line",  "circle",    "area",
                                                                          "ellipse", "image", "areahollow"};

using ParticleChannel = engParticleSystem::Channel1;
using ParticleRange = engParticleSystem::Range;
} // namespace

engParticleEmitter::engParticleEmitter(engParticleManager* manager)
    : m_manager(manager),
      m_channels{{
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Life
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Number
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Size
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Velocity
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Weight
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Spin
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // MotionRand
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Zoom
          ParticleChannel({0, 100}, ParticleRange{0, 100}),  // Visibility
          ParticleChannel({0, 100}, ParticleRange{0, 100}),  // TintStrength
          ParticleChannel({0, 0}, ParticleRange{0, 360}),    // EmissionAngle
          ParticleChannel({0, 360}, ParticleRange{0, 360}),  // EmissionRange
          ParticleChannel({0, 0}, ParticleRange{0, 360}),    // Angle
          ParticleChannel({0, 50}, ParticleRange{0, 1000}),  // X
          ParticleChannel({0, 50}, ParticleRange{0, 1000}),  // Y
      }}
{
}

engParticleEmitter::~engParticleEmitter()
{
    // Instances belong to their callers and may outlive the catalogue; they keep nothing of it.
    const std::set<engParticleEmitterRef*> instances = m_instances;
    for (engParticleEmitterRef* instance : instances)
        instance->Detach();
    m_instances.clear();
}

bool engParticleEmitter::LoadXml(engXmlNode root)
{
    root.GetAttribute("Name", m_name);
    root.GetAttribute("Group", m_group);
    root.GetAttributeInt("FramesToPreload", m_framesToPreload);
    if (m_framesToPreload > kMaxFramesToPreload)
    {
        engParticleManager::Warn("Particle effect '" + m_name + "': FramesToPreload " +
                                 std::to_string(m_framesToPreload) + " is more than " +
                                 std::to_string(kMaxFramesToPreload));
        m_framesToPreload = kMaxFramesToPreload;
    }
    root.GetAttributeInt("LifeTime", m_lifeTime);
    if (!root.GetAttribute3i("color", m_tint[0], m_tint[1], m_tint[2]))
        if (const engXmlNode tint = root.GetChild("TintColor"); tint.IsValid())
        {
            tint.GetAttributeInt("r", m_tint[0]);
            tint.GetAttributeInt("g", m_tint[1]);
            tint.GetAttributeInt("b", m_tint[2]);
        }

    const engXmlNode shape = root.GetChild("Shape");
    if (shape.IsNull())
        return false;
    if (const char* type = shape.GetAttributeText("Type"))
        for (int i = 0; i < kShapeCount; ++i)
            if (EngStrCmp(type, kParticleShapeNames[i], false) == 0)
            {
                m_shapeType = i;
                break;
            }
    shape.GetAttributeInt("In", m_emission.in);
    shape.GetAttributeInt("Out", m_emission.out);
    shape.GetAttributeInt("EmitAtPoints", m_emission.atPoints);
    shape.GetAttributeInt("Points", m_emission.points);
    shape.GetAttributeInt("PointsBy", m_emission.pointsBy);

    for (int i = 0; i < kChannelCount; ++i)
        m_channels[size_t(i)].LoadXml(root, kChannelNames[i]);

    for (engXmlNode element = root.GetChild("ParticleSystem"); element.IsValid();
         element = element.GetNextNamed("ParticleSystem"))
    {
        m_systems.push_back(std::make_unique<engParticleSystem>(this, std::string()));
        m_systems.back()->LoadXml(element);
    }
    return true;
}

engParticleSystem* engParticleEmitter::GetSystem(int index) const
{
    return index >= 0 && index < GetSystemCount() ? m_systems[size_t(index)].get() : nullptr;
}

engParticleEmitterRef* engParticleEmitter::CreateInstance() { return new engParticleEmitterRef(this); }

void engParticleEmitter::AddInstance(engParticleEmitterRef* instance)
{
    if (instance)
        m_instances.insert(instance);
}

void engParticleEmitter::RemoveInstance(engParticleEmitterRef* instance)
{
    if (!instance)
        return;
    if (instance->m_definition == this)
        instance->m_definition = nullptr;
    m_instances.erase(instance);
    instance->Release();
}
