// One step of a running particle effect: the effect's lifetime and fade, each system's particles
// aged, moved, shaped and coloured, and the new particles its number channels ask for.
// The random draws happen in a fixed order, so an effect started from the same state of the
// engine's generator looks the same every time.
#include "framework/engParticleEmitterRef.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleManager.h"
#include "framework/engParticleMath.h"
#include "framework/engParticleQuads.h"
#include "framework/engParticleSystem.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

using particles_detail::kParticleTableLast;
using particles_detail::ParticleByte;
using particles_detail::ParticleClamp;
using particles_detail::ParticleFloorToInt;
using particles_detail::ParticleQuads;
using particles_detail::ParticleSinCos;
using particles_detail::ParticleSinCosDegrees;
using particles_detail::ParticleSinCosDegrees4;
using particles_detail::ParticleTableIndex;
using particles_detail::ParticleToInt;

namespace
{
constexpr float kParticleRadToDeg = 180.0f / 3.14159265358979f;

// True for a curve that is 0 everywhere (no points, or every point at 0).
bool ParticleZeroCurve(const engParticleSystem::Curve& curve)
{
    for (const engParticleSystem::CurvePoint& p : curve.GetPoints())
        if (p.y != 0.0f)
            return false;
    return true;
}

#if !defined(__SSE2__)
// The arc cosine in degrees, from 0 to 180, to float precision: a polynomial in x times
// sqrt(1 - x) (absolute error below 2e-8 radians), several times as fast as the library's.
float ParticleAcosDegrees(float x)
{
    const bool negative = x < 0.0f;
    float a = std::fabs(x);
    if (!(a <= 1.0f))
        a = a > 1.0f ? 1.0f : 0.0f;
    // The terms in pairs and powers of a (rather than one after another), so that the products of
    // one particle do not wait on each other.
    const float a2 = a * a, a4 = a2 * a2;
    const float low = (1.5707963050f - 0.2145988016f * a) + a2 * (0.0889789874f - 0.0501743046f * a);
    const float high = (0.0308918810f - 0.0170881256f * a) + a2 * (0.0066700901f - 0.0012624911f * a);
    const float radians = std::sqrt(1.0f - a) * (low + a4 * high);
    // pi - radians for a negative x, by bit operations (the sign of x is random in random motion
    // and a branch on it mispredicts half the time): the same sum as the subtraction.
    const uint32_t sign = uint32_t(negative) << 31;
    const float base = std::bit_cast<float>(std::bit_cast<uint32_t>(3.14159265358979f) & (0u - uint32_t(negative)));
    return (base + std::bit_cast<float>(std::bit_cast<uint32_t>(radians) ^ sign)) * kParticleRadToDeg;
}
#endif

// The directions of four steps' ways (dx, dy): ParticleAcosDegrees(dx / length) where the length
// is above 0, bit for bit the same sums on four lanes; the direction kept where it is not.
void ParticleDirections4(const float* dx, const float* dy, float* directions)
{
#if defined(__SSE2__)
    const __m128 x0 = _mm_loadu_ps(dx), y0 = _mm_loadu_ps(dy);
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x0, x0), _mm_mul_ps(y0, y0)));
    const __m128 moved = _mm_cmpgt_ps(length, _mm_setzero_ps());
    const __m128 x = _mm_div_ps(x0, length);
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)));
    const __m128 oneF = _mm_set1_ps(1.0f);
    const __m128 magnitude = _mm_andnot_ps(signBit, x);
    // Held to 1 above it, 0 for no number.
    const __m128 a = _mm_or_ps(_mm_and_ps(_mm_cmple_ps(magnitude, oneF), magnitude),
                               _mm_and_ps(_mm_cmpgt_ps(magnitude, oneF), oneF));
    const auto k = [](float v) { return _mm_set1_ps(v); };
    const __m128 a2 = _mm_mul_ps(a, a), a4 = _mm_mul_ps(a2, a2);
    const __m128 low = _mm_add_ps(_mm_sub_ps(k(1.5707963050f), _mm_mul_ps(k(0.2145988016f), a)),
                                  _mm_mul_ps(a2, _mm_sub_ps(k(0.0889789874f), _mm_mul_ps(k(0.0501743046f), a))));
    const __m128 high = _mm_add_ps(_mm_sub_ps(k(0.0308918810f), _mm_mul_ps(k(0.0170881256f), a)),
                                   _mm_mul_ps(a2, _mm_sub_ps(k(0.0066700901f), _mm_mul_ps(k(0.0012624911f), a))));
    const __m128 radians = _mm_mul_ps(_mm_sqrt_ps(_mm_sub_ps(oneF, a)), _mm_add_ps(low, _mm_mul_ps(a4, high)));
    const __m128 negative = _mm_cmplt_ps(x, _mm_setzero_ps());
    const __m128 base = _mm_and_ps(negative, k(3.14159265358979f));
    const __m128 turned =
        _mm_mul_ps(_mm_add_ps(base, _mm_xor_ps(radians, _mm_and_ps(negative, signBit))), k(kParticleRadToDeg));
    const __m128 kept = _mm_loadu_ps(directions);
    _mm_storeu_ps(directions, _mm_or_ps(_mm_and_ps(moved, turned), _mm_andnot_ps(moved, kept)));
#else
    for (int i = 0; i < 4; ++i)
    {
        const float length = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
        if (length > 0.0f)
            directions[i] = ParticleAcosDegrees(dx[i] / length);
    }
#endif
}

// A channel's over-life curve as GetOverLife reads it, with a curve of two points (the usual
// kind) held in registers for the particles of a step: a flat one is a constant, a sloped one a
// multiply-add (its slope worked out once; the last bit may differ from dividing every time).
class ParticleOverLife
{
public:
    explicit ParticleOverLife(const engParticleSystem::Channel3& channel) : m_channel(channel)
    {
        const auto& points = channel.OverLife().GetPoints();
        if (points.size() != 2)
            return;
        const engParticleSystem::CurvePoint a = points[0], b = points[1];
        if (a.y == b.y || !(a.x < b.x))
        {
            m_kind = kFlat;
            m_end = b.y * 0.01f;
            return;
        }
        m_kind = kSloped;
        m_from = a.x, m_to = b.x, m_start = a.y, m_end = b.y;
        m_slope = (b.y - a.y) / (b.x - a.x);
    }
    float operator()(float x) const
    {
        if (m_kind == kFlat)
            return m_end;
        if (m_kind == kSloped)
            return (m_from <= x && x <= m_to ? m_start + (x - m_from) * m_slope : m_end) * 0.01f;
        return m_channel.GetOverLife(x);
    }

private:
    enum Kind
    {
        kAny,
        kFlat,
        kSloped
    };
    const engParticleSystem::Channel3& m_channel;
    Kind m_kind = kAny;
    float m_from = 0, m_to = 0, m_start = 0, m_end = 0, m_slope = 0;
};
} // namespace

// GetColor and GetAlpha of one system for the particles of a step: the tables, the tint and the
// visibility read once.
class engParticleEmitterRef::ParticleColours
{
public:
    ParticleColours(const engParticleEmitterRef& instance, const engParticleSystem& system, float systemVisibility)
        : m_instance(instance),
          m_system(system),
          m_colours(&system.GetColorGradient().Entry(0)),
          m_alphas(&system.GetAlphaGradient().Entry(0)),
          m_plainColour(system.GetRepeat() <= 0),
          m_plainAlpha(!(system.GetAlphaMode() == 1 && system.GetRepeat() >= 1)),
          m_systemVisibility(systemVisibility),
          m_visibility(instance.m_visibilityFactor),
          m_tint(instance.m_tintStrength),
          m_keep(1.0f - instance.m_tintStrength)
    {
        for (int i = 0; i < 3; ++i)
            m_tinted[i] = float(instance.m_tint[i]) * m_tint;
    }

    int32_t ColorIndex(float f) const
    {
        return m_plainColour ? ParticleTableIndex(f * float(kParticleTableLast)) : m_instance.ColorIndex(f, m_system);
    }
    int32_t AlphaIndex(float f) const
    {
        return m_plainAlpha ? ParticleTableIndex(f * float(kParticleTableLast)) : m_instance.AlphaIndex(f, m_system);
    }
    int32_t Alpha(int32_t index) const
    {
        return ParticleByte(float(m_alphas[index]) * m_systemVisibility * m_visibility);
    }
    void Tinted(int32_t index, int32_t& r, int32_t& g, int32_t& b) const
    {
        const Color3i& c = m_colours[index];
        if (!(m_tint > 0.0f))
        {
            r = c.r, g = c.g, b = c.b;
            return;
        }
        r = ParticleByte(m_tinted[0] + float(c.r) * m_keep);
        g = ParticleByte(m_tinted[1] + float(c.g) * m_keep);
        b = ParticleByte(m_tinted[2] + float(c.b) * m_keep);
    }

private:
    const engParticleEmitterRef& m_instance;
    const engParticleSystem& m_system;
    const Color3i* m_colours;
    const uint8_t* m_alphas;
    bool m_plainColour, m_plainAlpha;
    float m_systemVisibility, m_visibility, m_tint, m_keep;
    float m_tinted[3];
};

// The effect-wide factors of one step: the effect's channels at the step, as percentages turned
// into what a particle's values are multiplied by.
struct engParticleEmitterRef::StepFactors
{
    // Percent of a channel -> factor on the particles' values of a step.
    static constexpr float kMotionPercent = 0.33333334f;
    static constexpr float kWeightPercent = 0.0033333336f;
    static constexpr float kVelocityPercent = 0.016666668f;
    static constexpr float kSizePercent = 0.0073333336f;
    static constexpr float kSpinPercent = 0.33333334f;
    // A percent of life -> steps of life (a "Life" of 100 % gives twice the system's life in steps).
    static constexpr float kLifePercent = 2.0f;
    static constexpr float kNumberPercent = 3.1f;

    StepFactors(const engParticleEmitter& definition, int32_t stepNumber)
        : step(stepNumber),
          zoom(Percent(definition, engParticleEmitter::kZoom)),
          motion(Percent(definition, engParticleEmitter::kMotionRand) * kMotionPercent),
          weight(Percent(definition, engParticleEmitter::kWeight) * kWeightPercent),
          velocity(Percent(definition, engParticleEmitter::kVelocity) * kVelocityPercent),
          size(Percent(definition, engParticleEmitter::kSize) * kSizePercent),
          spin(Percent(definition, engParticleEmitter::kSpin) * kSpinPercent),
          life(kLifePercent * Percent(definition, engParticleEmitter::kLife)),
          number(Percent(definition, engParticleEmitter::kNumber) * kNumberPercent)
    {
    }

    const int32_t step;
    const float zoom, motion, weight, velocity, size, spin, life, number;

private:
    float Percent(const engParticleEmitter& definition, engParticleEmitter::Channel channel) const
    {
        return definition.GetChannel(channel).GetPercent(step);
    }
};

// One system's particles through a step: what the particles of the system read, taken from the
// system, the step and the instance once. Everything is copied into the object, because the
// compiler cannot tell that the particles' stores leave the instance and the definition alone and
// would read them again for every particle.
class engParticleEmitterRef::SystemStep
{
public:
    // A dead single particle is born again with this life when its channel gives none (steps).
    static constexpr int32_t kEndlessLife = 1000000;
    // Frames are shown for this many steps less the system's animation speed.
    static constexpr int64_t kFrameDelayBase = 20;
    // Random motion turns a particle by a random angle of up to half a turn either way.
    static constexpr float kFullTurn = 360.0f;
    static constexpr float kHalfTurn = 180.0f;
    // Random motion weaker than this moves nothing.
    static constexpr float kLeastMotion = 0.1f;
    static constexpr int32_t kOpaque = 255;

    SystemStep(const engParticleEmitterRef& instance, const engParticleSystemState& state, const StepFactors& factors,
               float fade)
        : m_system(*state.system),
          m_factors(factors),
          m_fade(fade),
          m_single(m_system.IsSingleParticle()),
          m_animated(m_system.IsAnimated()),
          m_alignKept(m_system.GetAngleType() == engParticleSystem::kAngleAlign && m_system.GetKeepAlign()),
          // The direction of movement is read by random motion (never with a motion channel that
          // is 0 throughout) and by a kept alignment; otherwise nothing needs it worked out.
          m_readsDirection(m_alignKept || !ParticleZeroCurve(m_system.Motion().Base()) ||
                           !ParticleZeroCurve(m_system.Motion().Variation())),
          m_spins(!ParticleZeroCurve(m_system.Spin().Base()) || !ParticleZeroCurve(m_system.Spin().Variation())),
          m_specifiedAngle(m_system.GetSpecifiedAngle()),
          m_colorOverLife(m_system.GetColorType() == engParticleSystem::kColorOverLife),
          m_alphaFromGradient(m_system.GetAlphaMode() == 0 || m_system.GetAlphaMode() == 1),
          m_frameDelay(kFrameDelayBase - int64_t(m_system.GetAnimSpeed())),
          m_lastFrame(static_cast<int32_t>(state.frames.size()) - 1),
          m_scaleX(instance.m_scale.x),
          m_scaleY(instance.m_scale.y),
          m_position(instance.m_position),
          m_motionOverLife(m_system.Motion()),
          m_weightOverLife(m_system.Weight()),
          m_velocityOverLife(m_system.Velocity()),
          m_sizeOverLife(m_system.Size()),
          m_spinOverLife(m_system.Spin()),
          m_colours(instance, m_system, m_system.Visibility().GetPercent(factors.step))
    {
    }

    bool IsSingle() const { return m_single; }
    // Whether the step turns particles (random motion, spin or a kept alignment): then the
    // batches pay; a system without any of them steps one particle at a time.
    bool Turns() const { return m_readsDirection || m_spins; }

    // One step older; false when the particle has died and leaves its list. A single particle
    // that dies is born again, unless the effect is stopping.
    bool Age(engParticle& p, bool stopping) const
    {
        p.life -= 1;
        if (p.life > 0)
        {
            p.lifeFraction += p.lifeStep;
            return true;
        }
        if (!m_single || stopping)
            return false;
        p.life = ParticleFloorToInt(m_system.Life().GetValue(m_factors.step) * m_factors.life);
        if (p.life <= 0)
            p.life = kEndlessLife;
        p.lifeFraction = 0.0f;
        p.lifeStep = 1.0f / float(p.life);
        return true;
    }

    // The next frame of an animated system once the frame's time is up, from the first again
    // after the last.
    void Animate(engParticle& p) const
    {
        if (!m_animated)
            return;
        if (++p.frameTimer >= m_frameDelay)
        {
            ++p.frame;
            p.frameTimer = 0;
        }
        if (p.frame > m_lastFrame)
            p.frame = 0;
    }

    // A single particle stays at the effect's position and takes the size and spin of the step.
    void Place(engParticle& p) const
    {
        p.x = m_position.x;
        p.y = m_position.y;
        p.baseWidth = m_system.Size().GetValue(m_factors.step);
        p.baseHeight = m_system.IsUniformSize() ? p.baseWidth : m_system.Height().GetValue(m_factors.step);
        p.spin = m_system.Spin().GetValue(m_factors.step);
    }

    // Random motion's strength at the step (m) and, where it is strong enough to move anything,
    // the angle it pushes at, drawn from random (a copy of the engine generator's state); false
    // where it moves nothing and nothing is drawn.
    bool Motion(const engParticle& p, float f, uint32_t& random, float& m, float& angle) const
    {
        m = p.motionRand * m_factors.motion * m_motionOverLife(f) * m_factors.zoom;
        if (!(std::fabs(m) > kLeastMotion))
            return false;
        angle = EngRandomFloatFrom(random) * kFullTurn + p.direction - kHalfTurn;
        return true;
    }

    // The push of random motion of strength m at an angle of the given sine and cosine.
    static void Push(engParticle& p, float m, float sine, float cosine)
    {
        p.vx += cosine * m;
        p.vy += sine * m;
    }

    // Random motion, weight and velocity one particle at a time, for systems that do not turn
    // their particles (so the direction of movement is not read).
    void Move(engParticle& p, float f, uint32_t& random) const
    {
        float m = 0, angle = 0, dx, dy;
        if (Motion(p, f, random, m, angle))
        {
            const ParticleSinCos a = ParticleSinCosDegrees(angle);
            Push(p, m, a.s, a.c);
        }
        Drift(p, f, dx, dy);
    }

    // Weight and velocity move the particle; the step's way, unscaled, goes to dx and dy, from
    // which the direction of movement follows (ParticleDirections4).
    void Drift(engParticle& p, float f, float& dx, float& dy) const
    {
        const float zoom = m_factors.zoom;
        p.fall += m_weightOverLife(f) * p.weight * m_factors.weight;
        const float ov = m_velocityOverLife(f);
        dx = p.vx * ov * m_factors.velocity;
        dy = p.vy * ov * m_factors.velocity;
        p.x += dx * m_scaleX * zoom;
        p.y += (dy + p.fall) * m_scaleY * zoom;
    }

    // The size over life, and the angle: kept aligned with the movement, or spun.
    void Shape(engParticle& p, float f) const
    {
        const float sizeOverLife = m_sizeOverLife(f);
        p.width = p.baseWidth * sizeOverLife * m_factors.size * m_factors.zoom;
        p.height = p.baseHeight * sizeOverLife * m_factors.size * m_factors.zoom;
        if (m_alignKept)
            p.angle = m_specifiedAngle + p.direction;
        else
            p.angle += m_spinOverLife(f) * p.spin * m_factors.spin;
    }

    // GetColor and GetAlpha, with this step's factors read once for the system; a single
    // particle fades with the effect.
    void Colour(engParticle& p, float f) const
    {
        if (m_colorOverLife)
        {
            const int32_t index = m_colours.ColorIndex(f);
            m_colours.Tinted(index, p.r, p.g, p.b);
            if (!m_alphaFromGradient)
                p.alpha = m_colours.Alpha(index);
        }
        if (m_alphaFromGradient)
        {
            int32_t alpha = m_colours.Alpha(m_colours.AlphaIndex(f));
            if (m_single)
                alpha = ParticleToInt(float(alpha) * m_fade);
            p.alpha = ParticleClamp(alpha, 0, kOpaque);
        }
    }

    // Particles a batch of the step takes (a multiple of four).
    static constexpr int kBatch = 64;

    // The sines and cosines of count angles in degrees, four at a time (the lanes past count are
    // filled and their results not used).
    static void Turn(float* angles, int count, float* sines, float* cosines)
    {
        for (int i = count; i < kBatch && (i & 3); ++i)
            angles[i] = 0.0f;
        for (int i = 0; i < count; i += 4)
            ParticleSinCosDegrees4(angles + i, sines + i, cosines + i);
    }

    // The step of a system of many particles, random motion drawn from random.
    void StepBatches(engParticleEmitterRef& instance, engParticleSystemState& state, const ParticleQuads& quads,
                     bool stopping, bool buildQuads, uint32_t& random) const
    {
        // The particles go through the step in batches, one short loop for each stage, so that the
        // turns (sine and cosine) and the directions (root, division, arc cosine) are worked out
        // for four particles at once. Each particle still sees its stages in the same order, the
        // random draws keep the particles' order, and the four-lane sums are the single ones, so
        // the results are those of a walk one particle at a time bit for bit.
        engParticle* batch[kBatch];
        int which[kBatch];
        float dxs[kBatch], dys[kBatch], strengths[kBatch], angles[kBatch], sines[kBatch], cosines[kBatch];
        engParticle* previous = nullptr;
        for (engParticle* p = state.first; p;)
        {
            int n = 0;
            for (; p && n < kBatch;)
            {
                engParticle* next = p->next;
                if (Age(*p, stopping))
                {
                    batch[n++] = p;
                    previous = p;
                }
                else
                    instance.Unlink(state, previous, p);
                p = next;
            }
            // Random motion: the draws in the particles' order, the turns four at a time.
            int pushed = 0;
            for (int i = 0; i < n; ++i)
            {
                engParticle& q = *batch[i];
                Animate(q);
                if (Motion(q, q.lifeFraction, random, strengths[pushed], angles[pushed]))
                    which[pushed++] = i;
            }
            Turn(angles, pushed, sines, cosines);
            for (int j = 0; j < pushed; ++j)
                Push(*batch[which[j]], strengths[j], sines[j], cosines[j]);
            for (int i = 0; i < n; ++i)
            {
                engParticle& q = *batch[i];
                Drift(q, q.lifeFraction, dxs[i], dys[i]);
            }
            if (m_readsDirection)
            {
                for (int i = 0; i < n; ++i)
                    angles[i] = batch[i]->direction;
                for (int i = n; i < kBatch && (i & 3); ++i)
                    dxs[i] = dys[i] = angles[i] = 0.0f;
                for (int i = 0; i < n; i += 4)
                    ParticleDirections4(dxs + i, dys + i, angles + i);
                for (int i = 0; i < n; ++i)
                    batch[i]->direction = angles[i];
            }
            for (int i = 0; i < n; ++i)
            {
                engParticle& q = *batch[i];
                Shape(q, q.lifeFraction);
                Colour(q, q.lifeFraction);
            }
            if (!buildQuads)
                continue;
            // The turns of the particles whose angle changed, four at a time, before their quads.
            int turned = 0;
            for (int i = 0; i < n; ++i)
                if (!(batch[i]->angle == batch[i]->quadAngle))
                {
                    angles[turned] = 360.0f - batch[i]->angle;
                    which[turned++] = i;
                }
            Turn(angles, turned, sines, cosines);
            for (int j = 0; j < turned; ++j)
            {
                engParticle& q = *batch[which[j]];
                q.quadAngle = q.angle;
                q.quadCos = cosines[j];
                q.quadSin = sines[j];
            }
            for (int i = 0; i < n; ++i)
                quads(*batch[i]);
        }
    }

private:
    const engParticleSystem& m_system;
    const StepFactors m_factors;
    const float m_fade;
    const bool m_single, m_animated, m_alignKept, m_readsDirection, m_spins;
    const float m_specifiedAngle;
    const bool m_colorOverLife, m_alphaFromGradient;
    const int64_t m_frameDelay;
    const int32_t m_lastFrame;
    const float m_scaleX, m_scaleY;
    const vec2f m_position;
    const ParticleOverLife m_motionOverLife, m_weightOverLife, m_velocityOverLife, m_sizeOverLife, m_spinOverLife;
    const ParticleColours m_colours;
};

void engParticleEmitterRef::RunStep(bool buildQuads)
{
    // A stopped instance does not age (and must not emit).
    if (m_state == kStopped || !Precache())
        return;
    ++m_stepCount;
    m_emissionBudget = m_pool->GetPoolLimit();

    const int32_t lifeTime = m_definition->GetLifeTime();
    if (m_state == kRunning && lifeTime >= 1 && m_stepCount >= lifeTime)
        Stop(kLifeTimeFadeSteps);
    float fade = 1.0f;
    if (!StepFade(fade))
        return;
    const bool stopping = m_state == kStopping;

    RefreshStepFactors();
    const StepFactors factors(*m_definition, m_stepCount);
    for (engParticleSystemState& state : m_systems)
        StepSystem(state, factors, fade, stopping, buildQuads);
    if (!stopping)
        EmitNew(factors, fade, buildQuads);

    for (engParticleSystemState& state : m_systems)
        state.peak = std::max(state.peak, state.count);
    m_peakCount = std::max(m_peakCount, m_liveCount);
    m_previousPosition = m_position;
    // With buildQuads every live particle's quad was built in the step.
    m_quadsDirty = buildQuads ? 0 : 1;
}

bool engParticleEmitterRef::StepFade(float& fade)
{
    if (m_state != kStopping)
        return true;
    if (m_fadeCounter >= m_fadeSteps)
    {
        fade = 0.0f;
        if (m_liveCount == 0)
        {
            Clear();
            return false;
        }
    }
    else
        fade = 1.0f - float(m_fadeCounter) / float(m_fadeSteps);
    if (m_fadeCounter < INT32_MAX)
        ++m_fadeCounter;
    return true;
}

void engParticleEmitterRef::StepSystem(engParticleSystemState& state, const StepFactors& factors, float fade,
                                       bool stopping, bool buildQuads)
{
    const SystemStep system(*this, state, factors, fade);
    // Each particle's quad is built as soon as it has moved, while its record is at hand.
    const ParticleQuads quads(state, m_alpha, m_scale);
    // Random motion draws from the engine's generator through a local copy of its state, put back
    // after the system's particles: the draws keep their order, and the loop's values stay in
    // registers instead of being saved around a call for every particle. A single particle has no
    // random motion; its channels draw from the engine's state themselves.
    uint32_t random = EngRandomGetState();
    if (!system.IsSingle() && system.Turns())
    {
        system.StepBatches(*this, state, quads, stopping, buildQuads, random);
        EngRandomSetState(random);
        return;
    }
    engParticle* previous = nullptr;
    for (engParticle* p = state.first; p;)
    {
        engParticle* next = p->next;
        if (!system.Age(*p, stopping))
        {
            Unlink(state, previous, p);
            p = next;
            continue;
        }
        const float f = p->lifeFraction;
        system.Animate(*p);
        if (system.IsSingle())
            system.Place(*p);
        else
            system.Move(*p, f, random);
        system.Shape(*p, f);
        system.Colour(*p, f);
        if (buildQuads)
            quads(*p);
        previous = p;
        p = next;
    }
    if (!system.IsSingle())
        EngRandomSetState(random);
}

void engParticleEmitterRef::EmitNew(const StepFactors& factors, float fade, bool buildQuads)
{
    for (engParticleSystemState& state : m_systems)
    {
        const engParticleSystem& sys = *state.system;
        if (sys.IsSingleParticle())
            continue;
        state.accumulator +=
            sys.Number().GetValue(factors.step) * factors.number * kStepTime * fade * m_pool->GetDensity();
        if (!(state.accumulator > 1.0f))
            continue;
        const int32_t whole = ParticleFloorToInt(state.accumulator);
        state.accumulator -= float(whole);
        const int32_t k = sys.GetMaxNumber() <= 0 ? whole : std::min(whole, sys.GetMaxNumber() - state.count);
        if (k < 1)
            continue;
        engParticle* const older = state.last;
        EmitBatch(state, k);
        if (!buildQuads)
            continue;
        // The new particles (after the older ones) get their quads.
        const ParticleQuads quads(state, m_alpha, m_scale);
        for (engParticle* p = older ? older->next : state.first; p; p = p->next)
            quads(*p);
    }
}

// --- quads and drawing ---------------------------------------------------------------------------
