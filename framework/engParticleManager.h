// The catalogue of particle effects: loads each effect file of "gfx/particles/" once, keeps it by
// name, hands out running instances, and owns the pool that every particle comes from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class engParticleEmitter;
class engParticleEmitterRef;
struct engParticle;

class engParticleManager
{
public:
    // Particles are allocated in blocks of this many records and never freed one by one.
    static constexpr int32_t kBlockSize = 512;
    // The most particles the pool grows to; emission beyond it finds no particle.
    static constexpr int32_t kDefaultPoolLimit = 512 * kBlockSize;

    // The process's catalogue, created on first use and kept until the process ends.
    static engParticleManager* Instance();

    // Tools and tests may keep catalogues of their own.
    engParticleManager();
    // Instances still alive lose their particles and their definitions.
    ~engParticleManager();
    engParticleManager(const engParticleManager&) = delete;
    engParticleManager& operator=(const engParticleManager&) = delete;

    // The effect's index, loading folder + name + ".xml" the first time ("x" and "x.xml" are one
    // effect); -1, with a warning in the log, when it cannot be loaded.
    // A name loaded before is found without reading a file or allocating.
    int32_t LoadEmitter(std::string_view name);
    // The index of an effect loaded under the name, without loading; -1 when there is none.
    int32_t FindEmitter(std::string_view name) const;
    // A new instance of the effect, owned by the caller; null when the effect cannot be loaded.
    engParticleEmitterRef* GetEmitter(std::string_view name);
    // Loads every effect file of the folder not loaded yet (as LoadEmitter does) and the pictures
    // of its systems, so that the first start of an effect in play reads no file; the number of
    // effects loaded. A file that cannot be loaded is warned of and skipped.
    int32_t LoadEmitters();

    // A free particle record; null when the pool cannot grow.
    engParticle* AllocParticle();
    void FreeParticle(engParticle* particle);

    const std::string& GetFolder() const { return m_folder; }
    float GetDensity() const { return m_density; }
    engParticleEmitter* GetEffect(int32_t index) const;
    int32_t GetEffectCount() const { return static_cast<int32_t>(m_effects.size()); }
    int32_t GetPooledTotal() const { return m_pooledTotal; }
    int32_t GetFreeCount() const { return m_freeCount; }
    // Lowers (or raises) the pool's ceiling; at least one block.
    void SetPoolLimit(int32_t particles) { m_poolLimit = particles < kBlockSize ? kBlockSize : particles; }
    int32_t GetPoolLimit() const { return m_poolLimit; }

    // Writes a warning of the particle code (UTF-8 text) to the application log.
    static void Warn(const std::string& text);

private:
    std::string m_folder;
    float m_density = 1.0f;
    std::vector<std::unique_ptr<engParticleEmitter>> m_effects;
    std::map<uint32_t, int32_t> m_names;
    std::vector<std::unique_ptr<engParticle[]>> m_blocks;
    int32_t m_pooledTotal = 0;
    int32_t m_freeCount = 0;
    engParticle* m_free = nullptr;
    int32_t m_poolLimit = kDefaultPoolLimit;
};
