// One running particle effect: its own position, angle, scale, tint and alpha, and for each
// particle system of its definition a list of live particles. It advances in steps of a nominal
// 1/30 s, at most one per Update, and rebuilds one textured quad per particle after each step.
#pragma once

#include "core/BlockPool.h"
#include "core/Color3i.h"
#include "core/Color4i.h"
#include "core/Vec2.h"
#include "framework/engAbstractResource.h"
#include "framework/engMatrix.h"
#include "framework/engParticle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class engParticleEmitter;
class engParticleManager;
class engParticleSystem;
struct engParticleTexture;

class engParticleEmitterRef : public engAbstractResource
{
public:
    enum : int32_t
    {
        kStopped = 0,
        kRunning = 1,
        kStopping = 3,
    };
    // Seconds between two steps.
    static constexpr float kStepTime = 0.033333335f;
    // Steps of the fade when an effect's lifetime runs out.
    static constexpr int32_t kLifeTimeFadeSteps = 20;

    // Made by engParticleEmitter::CreateInstance, bound to and registered with the definition.
    explicit engParticleEmitterRef(engParticleEmitter* definition);
    ~engParticleEmitterRef() override;
    engParticleEmitterRef(const engParticleEmitterRef&) = delete;
    engParticleEmitterRef& operator=(const engParticleEmitterRef&) = delete;

    // An instance is made for every effect started (a death, a blow) and deleted when it ends:
    // the blocks are kept.
    static void* operator new(size_t size) { return BlockPool<engParticleEmitterRef>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<engParticleEmitterRef>::Give(block, size); }

    // Clears, gives back the pictures and leaves the definition.
    void Release() override;
    // Precaches each system's shared picture (the first instance cuts its frames); false without a
    // definition.
    bool Precache() override;
    // Clears the particles; the engine pictures stay with the definition, shared by its instances.
    void Unload() override;

    // The alpha (0 to 255) and the colour of a particle of the system at a life fraction.
    virtual int32_t GetAlpha(float lifeFraction, const engParticleSystem& system);
    virtual Color4i GetColor(float lifeFraction, const engParticleSystem& system);

    // Starts at the current position, or at a point: clears, spawns the single particles and runs
    // the definition's preload steps. False without a definition.
    bool Start();
    bool Start(const vec2f& point);
    // Stops emitting; single particles fade out over fadeSteps + 1 steps.
    void Stop(int32_t fadeSteps);
    // Removes every particle at once and stops.
    void Clear();
    // Adds the frame time and runs at most one step when a step's time has passed.
    void Update(float dt);
    // One simulation step (aging, movement, colours, emission); it builds every quad anew.
    void Step();
    // One quad per live particle from its position, size, angle and frame.
    void BuildQuads();
    void Draw();
    // Draws with every quad corner mapped by the matrix.
    void DrawTransformed(const engMatrix& matrix);

    // Emission of a system's particles: count emissions spread along the way the instance moved
    // during the step, the particles of one emission from the effect's shape at a point, and one
    // particle launched from a point with an extra rotation a (degrees). They answer false when
    // no more particles can be had this step.
    bool EmitBatch(engParticleSystemState& state, int32_t count);
    bool EmitAt(engParticleSystemState& state, const vec2f& point);
    bool Spawn(engParticleSystemState& state, const vec2f& point, float a);

    // Moves the instance alone: the next step spreads its emission from where it was.
    void SetPosition(const vec2f& point);
    // Moves the instance and its live particles.
    void MoveTo(const vec2f& point);
    void MoveBy(const vec2f& offset);
    void SetAngle(float degrees);
    void SetScale(float x, float y);
    void SetUniformScale(float scale) { SetScale(scale, scale); }
    vec2f GetScale() const { return m_scale; }
    // Held to 0..1.
    void SetAlpha(float alpha);
    float GetAlpha() const { return m_alpha; }
    void SetTint(int32_t r, int32_t g, int32_t b);
    // Particles whose colour follows their life take colour and alpha again (after a tint change).
    void RefreshColors();
    void SetEmissionArea(float width, float height);
    // On: the shape's size comes from the effect channels "X" and "Y"; off: from the emission area.
    void SetUseEffectArea(bool on) { m_useEffectArea = on ? 1 : 0; }

    int32_t GetState() const { return m_state; }
    bool IsActive() const { return m_state != kStopped; }
    // Live particles of the system at the index, of the whole instance for a negative index.
    int32_t GetParticleCount(int index) const;
    int32_t GetPeakCount() const { return m_peakCount; }
    int32_t GetStepCount() const { return m_stepCount; }
    // Seconds accumulated by Update since the start.
    float GetClock() const { return m_clock; }
    const vec2f& GetPosition() const { return m_position; }
    float GetAngle() const { return m_angle; }
    engParticleEmitter* GetDefinition() const { return m_definition; }
    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    engParticleSystemState& GetSystemState(int index) { return m_systems[static_cast<size_t>(index)]; }

private:
    friend class engParticleEmitter;
    class ParticleColours;

    // The definition is going away: drop every particle and every link to it.
    void Detach();
    // Empties every system's list, giving the particles back to the pool.
    void ClearParticles();
    void RebuildSystems();
    // Binds the system to the definition's shared picture and frame layout.
    void LoadTexture(engParticleSystemState& state, engParticleTexture* texture);
    // A shape's particles at one emission point; false when no more particles can be had.
    bool SpawnInOut(engParticleSystemState& state, const vec2f& point, const vec2f& local, float in, float out);
    void Unlink(engParticleSystemState& state, engParticle* previous, engParticle* particle);
    void UpdateTransform();
    // The effect-wide factors of the current step (visibility and tint strength).
    void RefreshStepFactors();
    // One step; with buildQuads each particle's quad is built as soon as it has moved (a preload
    // of many steps builds them once, after its last step). Its stages follow.
    void RunStep(bool buildQuads);
    struct StepFactors;
    class SystemStep;
    // The fade of a stopping effect at this step (1 while it runs); false when it has faded out
    // with no particle left and was cleared.
    bool StepFade(float& fade);
    // Ages, moves, shapes and colours the particles of one system, dropping the dead ones.
    void StepSystem(engParticleSystemState& state, const StepFactors& factors, float fade, bool stopping,
                    bool buildQuads);
    // The particles each system's number channel asks for.
    void EmitNew(const StepFactors& factors, float fade, bool buildQuads);
    // GetAlpha and GetColor in parts: the table positions of a life fraction, the alpha at a
    // position with the system's visibility at this step, and the gradient colour with the tint.
    static int32_t AlphaIndex(float lifeFraction, const engParticleSystem& system);
    static int32_t ColorIndex(float lifeFraction, const engParticleSystem& system);
    int32_t AlphaAt(int32_t index, const engParticleSystem& system, float systemVisibility) const;
    Color3i TintedColor(int32_t index, const engParticleSystem& system) const;

    int32_t m_state = kStopped;
    float m_clock = 0;
    float m_lastStepTime = 0;
    int32_t m_stepCount = 0;
    vec2f m_position;
    vec2f m_previousPosition;
    int32_t m_fadeSteps = 0;
    int32_t m_fadeCounter = 0;
    float m_alpha = 1.0f;
    float m_angle = 0;
    vec2f m_scale{1.0f, 1.0f};
    vec2f m_emissionArea{50.0f, 50.0f};
    int32_t m_tint[3] = {255, 255, 255};
    int32_t m_useEffectArea = 1;
    uint8_t m_transformDirty = 1;
    engMatrix m_transform;
    std::vector<engParticleSystemState> m_systems;
    int32_t m_liveCount = 0;
    int32_t m_peakCount = 0;
    engParticleEmitter* m_definition;
    uint8_t m_quadsDirty = 0;

    // Where the particles come from and go back to; null once the definition is gone.
    engParticleManager* m_pool;
    // Emissions left in the current step (one per emission point), so that no file can make a
    // step emit without end.
    int64_t m_emissionBudget = 0;
    // The step at which the effect-wide factors were read, and those factors.
    int32_t m_factorStep = -1;
    float m_visibilityFactor = 1.0f;
    float m_tintStrength = 0.0f;
};
