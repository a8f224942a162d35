// A particle effect as its file describes it: the emission shape, the effect-wide channels that
// scale its particles over the effect's age, and its particle systems. Loaded once by the particle
// catalogue and then only read; running instances are engParticleEmitterRef objects.
#pragma once

#include "framework/engParticle.h"
#include "framework/engParticleSystem.h"
#include "framework/engXmlNode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class engParticleEmitterRef;
class engParticleManager;
struct engParticleTexture;

class engParticleEmitter
{
public:
    // Shape types, in the order of their names in files.
    enum : int32_t
    {
        kShapePoint = 0,
        kShapeLine = 1,
        kShapeCircle = 2,
        kShapeArea = 3,
        kShapeEllipse = 4,
        kShapeImage = 5,
        kShapeAreaHollow = 6,
    };
    static constexpr int kShapeCount = 7;

    // The effect channels, in file order.
    enum Channel : int32_t
    {
        kLife,
        kNumber,
        kSize,
        kVelocity,
        kWeight,
        kSpin,
        kMotionRand,
        kZoom,
        kVisibility,
        kTintStrength,
        kEmissionAngle,
        kEmissionRange,
        kAngle,
        kX,
        kY,
        kChannelCount
    };
    static const char* const kChannelNames[kChannelCount];

    // Steps an instance runs when it starts, at most: a file that asks for more gets this many,
    // so that a bad number cannot hold the game at an effect's start.
    static constexpr int32_t kMaxFramesToPreload = 900;

    // The emission block of the "Shape" element.
    struct Emission
    {
        int32_t in = 1, out = 1;
        int32_t atPoints = 0;
        int32_t points = 1, pointsBy = 1;
    };

    // The catalogue whose particle pool the instances use; none means the process's catalogue.
    explicit engParticleEmitter(engParticleManager* manager = nullptr);
    // Live instances lose their particles and their link to the definition.
    ~engParticleEmitter();
    engParticleEmitter(const engParticleEmitter&) = delete;
    engParticleEmitter& operator=(const engParticleEmitter&) = delete;

    // Reads the effect from the file's root element. False, with the defaults kept and no
    // particle system, when it has no "Shape".
    bool LoadXml(engXmlNode root);
    void SetName(const std::string& name) { m_name = name; }

    const std::string& GetName() const { return m_name; }
    const std::string& GetGroup() const { return m_group; }
    int32_t GetShapeType() const { return m_shapeType; }
    int32_t GetTintR() const { return m_tint[0]; }
    int32_t GetTintG() const { return m_tint[1]; }
    int32_t GetTintB() const { return m_tint[2]; }
    int32_t GetFramesToPreload() const { return m_framesToPreload; }
    int32_t GetLifeTime() const { return m_lifeTime; }
    const Emission& GetEmission() const { return m_emission; }
    const engParticleSystem::Channel1& GetChannel(Channel channel) const { return m_channels[channel]; }
    const std::array<engParticleSystem::Channel1, kChannelCount>& GetChannels() const { return m_channels; }
    engParticleSystem* GetSystem(int index) const;
    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    engParticleManager* GetManager() const { return m_manager; }
    // The shared picture of the system at the index, read from the particle folder the first
    // time it is asked for; null for an index out of range.
    engParticleTexture* GetTexture(int index);

    // A new running instance bound to this definition, owned by the caller.
    engParticleEmitterRef* CreateInstance();
    // Adds the instance when it is not listed yet.
    void AddInstance(engParticleEmitterRef* instance);
    // Unlinks the instance from this definition and releases it.
    void RemoveInstance(engParticleEmitterRef* instance);
    // In no particular order: a vector, so that instances made and dropped every frame do not
    // allocate once it has grown.
    const std::vector<engParticleEmitterRef*>& GetInstances() const { return m_instances; }
    // The system list of a new instance: a released instance's storage when one is kept, else an
    // empty list. A marker or an effect made and dropped again and again then takes no storage.
    std::vector<engParticleSystemState> TakeSystemList();
    // Empties a released instance's list and keeps its storage (up to kKeptSystemLists of them).
    void KeepSystemList(std::vector<engParticleSystemState>& list);
    static constexpr size_t kKeptSystemLists = 8;
    // The kept lists a loaded definition starts with.
    static constexpr size_t kListsMadeAtLoad = 2;

private:
    engParticleManager* m_manager;
    std::string m_name;
    std::string m_group;
    int32_t m_shapeType = kShapePoint;
    int32_t m_tint[3] = {255, 255, 255};
    int32_t m_framesToPreload = 0;
    int32_t m_lifeTime = 0;
    Emission m_emission;
    std::array<engParticleSystem::Channel1, kChannelCount> m_channels;
    std::vector<std::unique_ptr<engParticleSystem>> m_systems;
    std::vector<engParticleEmitterRef*> m_instances;
    std::vector<std::vector<engParticleSystemState>> m_keptSystemLists;
    // One a system, made by the first GetTexture; null where not read yet.
    std::vector<std::unique_ptr<engParticleTexture>> m_textures;
};
