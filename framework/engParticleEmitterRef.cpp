// Running particle effects: stepping, emission from the effect's shape, colours and quads.
// The random draws happen in a fixed order, so an effect started from the same state of the
// engine's generator looks the same every time.
#include "framework/engParticleEmitterRef.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engImagePack.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleManager.h"
#include "framework/engParticleSystem.h"
#include "framework/engTextFile.h"

#include <algorithm>
#include <climits>
#include <cmath>

engParticleSystemState::~engParticleSystemState() = default;

namespace
{
constexpr float kParticleDegToRad = 3.14159265358979f / 180.0f;
constexpr float kParticleRadToDeg = 180.0f / 3.14159265358979f;
// The first line of a texture's frame file is read up to this many characters.
constexpr int kParticleFrameLineLimit = 128;
constexpr int kParticleTableLast = engParticleSystem::AlphaGradient::kEntries - 1;

using Channel = engParticleEmitter::Channel;

// The integer part of a value, held to the int32 range; 0 for a value that is no number.
int32_t ParticleToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t ParticleFloorToInt(double v) { return ParticleToInt(std::floor(v)); }

// The integer part of a colour or alpha value held to 0..255 (the same as cutting it and then
// holding it there); 0 for a value that is no number.
inline int32_t ParticleByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : static_cast<int32_t>(v);
}

// A position in a gradient table, rounded down and held to the table.
inline int32_t ParticleTableIndex(float position)
{
    if (!(position > 0.0f))
        return 0;
    return position >= float(kParticleTableLast) ? kParticleTableLast : static_cast<int32_t>(position);
}

// True for a curve that is 0 everywhere (no points, or every point at 0).
bool ParticleZeroCurve(const engParticleSystem::Curve& curve)
{
    for (const engParticleSystem::CurvePoint& p : curve.GetPoints())
        if (p.y != 0.0f)
            return false;
    return true;
}

// The sine and cosine of an angle in degrees, to about 1e-7: the angle is brought within 45
// degrees of a quarter turn and polynomials do the rest (several times as fast as the library's
// sincosf, which every particle needs twice a step). Angles beyond any sensible range go to the
// library.
struct ParticleSinCos
{
    float s, c;
};
inline ParticleSinCos ParticleSinCosDegrees(float degrees)
{
    const float turns = degrees * (1.0f / 90.0f);
    if (!(std::fabs(turns) < 4194304.0f))
    {
        const float radians = degrees * kParticleDegToRad;
        return {std::sin(radians), std::cos(radians)};
    }
    const int32_t q = static_cast<int32_t>(turns + (turns >= 0.0f ? 0.5f : -0.5f));
    const float x = (turns - float(q)) * 1.57079632679f;
    const float x2 = x * x;
    const float s = x * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880)))));
    const float c = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24 + x2 * (-1.0f / 720 + x2 * (1.0f / 40320))));
    switch (q & 3)
    {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
    }
}

// The arc cosine in degrees, from 0 to 180, to float precision: a polynomial in x times
// sqrt(1 - x) (absolute error below 2e-8 radians), several times as fast as the library's.
float ParticleAcosDegrees(float x)
{
    const bool negative = x < 0.0f;
    float a = negative ? -x : x;
    if (!(a <= 1.0f))
        a = a > 1.0f ? 1.0f : 0.0f;
    // The terms in pairs and powers of a (rather than one after another), so that the products of
    // one particle do not wait on each other.
    const float a2 = a * a, a4 = a2 * a2;
    const float low = (1.5707963050f - 0.2145988016f * a) + a2 * (0.0889789874f - 0.0501743046f * a);
    const float high = (0.0308918810f - 0.0170881256f * a) + a2 * (0.0066700901f - 0.0012624911f * a);
    const float radians = std::sqrt(1.0f - a) * (low + a4 * high);
    return (negative ? 3.14159265358979f - radians : radians) * kParticleRadToDeg;
}

int32_t ParticleClamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

int32_t ParticleSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// A table position that runs round the table (every entry but the last) as a life fraction grows.
int32_t ParticleWrappedIndex(double position)
{
    if (!(position >= 0.0) || std::isinf(position))
        return 0;
    return static_cast<int32_t>(std::fmod(position, double(kParticleTableLast)));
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
    int32_t Alpha(int32_t index) const { return ParticleByte(float(m_alphas[index]) * m_systemVisibility * m_visibility); }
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

engParticleEmitterRef::engParticleEmitterRef(engParticleEmitter* definition)
    : engAbstractResource(-1), m_definition(definition), m_pool(nullptr)
{
    m_loaded = 1;
    if (definition)
    {
        m_pool = definition->GetManager() ? definition->GetManager() : engParticleManager::Instance();
        m_tint[0] = definition->GetTintR();
        m_tint[1] = definition->GetTintG();
        m_tint[2] = definition->GetTintB();
        m_emissionBudget = m_pool->GetPoolLimit();
    }
    RebuildSystems();
    if (definition)
        definition->AddInstance(this);
}

engParticleEmitterRef::~engParticleEmitterRef() { engParticleEmitterRef::Release(); }

void engParticleEmitterRef::Release()
{
    if (!IsLoaded())
        return;
    m_loaded = 0;
    ClearParticles();
    m_state = kStopped;
    Unload();
    m_systems.clear();
    if (m_definition)
        m_definition->RemoveInstance(this);
}

void engParticleEmitterRef::Detach()
{
    ClearParticles();
    m_state = kStopped;
    m_systems.clear();
    m_definition = nullptr;
    m_pool = nullptr;
}

bool engParticleEmitterRef::Precache()
{
    if (!m_definition)
        return false;
    if (IsPrecached())
        return true;
    for (engParticleSystemState& state : m_systems)
    {
        if (state.picture)
            state.picture->Precache();
        CutFrames(state);
    }
    m_precached = 1;
    return true;
}

void engParticleEmitterRef::Unload()
{
    if (!IsPrecached())
        return;
    Clear();
    ClearParticles();
    m_precached = 0;
    for (engParticleSystemState& state : m_systems)
        if (state.picture)
            state.picture->Unload();
}

void engParticleEmitterRef::RebuildSystems()
{
    ClearParticles();
    m_systems.clear();
    if (!m_definition)
        return;
    m_systems.resize(static_cast<size_t>(m_definition->GetSystemCount()));
    for (int i = 0; i < m_definition->GetSystemCount(); ++i)
    {
        engParticleSystemState& state = m_systems[static_cast<size_t>(i)];
        state.system = m_definition->GetSystem(i);
        LoadTexture(state);
    }
}

void engParticleEmitterRef::LoadTexture(engParticleSystemState& state)
{
    const std::string& texture = state.system->GetTexture();
    if (texture.empty())
        return;
    const std::string path = m_pool->GetFolder() + texture;
    state.picture = std::make_unique<engImage>();
    state.picture->LoadFromPath(Utf8ToWideString(path));

    // "width height count" of frames laid out in rows over the picture.
    engTextFile file(Utf8ToWideString(path + ".txt"), engFile::kRead);
    engImagePack::StripLine line;
    if (file.IsOpen() && engImagePack::ReadStripLine(file, line, kParticleFrameLineLimit))
    {
        if (line.count > engImagePack::kMaxFrames)
            engParticleManager::Warn("Particle texture '" + texture + "': more frames than a picture may hold");
        else
        {
            state.frameWidth = line.width;
            state.frameHeight = line.height;
            state.frameCount = line.count;
        }
    }
    if (IsPrecached())
    {
        state.picture->Precache();
        CutFrames(state);
        const int32_t handle = state.picture->GetHandle();
        for (engParticle* p = state.first; p; p = p->next)
            p->quad.image = handle;
    }
}

void engParticleEmitterRef::CutFrames(engParticleSystemState& state)
{
    state.frames.clear();
    if (!state.picture || !state.picture->IsPrecached() || state.frameCount <= 0)
        return;
    const vec2i size = state.picture->GetSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    state.frames.reserve(static_cast<size_t>(state.frameCount));
    int64_t x = 0, y = 0;
    for (int32_t i = 0; i < state.frameCount; ++i)
    {
        state.frames.emplace_back(ParticleSaturate(x), ParticleSaturate(y), state.frameWidth, state.frameHeight);
        if (size.x < x + 2 * int64_t(state.frameWidth))
            x = 0, y += state.frameHeight;
        else
            x += state.frameWidth;
    }
}

// --- colours ------------------------------------------------------------------------------------

void engParticleEmitterRef::RefreshStepFactors()
{
    if (m_factorStep == m_stepCount || !m_definition)
        return;
    m_factorStep = m_stepCount;
    m_visibilityFactor = m_definition->GetChannel(engParticleEmitter::kVisibility).GetPercent(m_stepCount);
    m_tintStrength = m_definition->GetChannel(engParticleEmitter::kTintStrength).GetPercent(m_stepCount);
}

int32_t engParticleEmitterRef::AlphaIndex(float lifeFraction, const engParticleSystem& system)
{
    if (system.GetAlphaMode() == 1 && system.GetRepeat() >= 1)
    {
        const double repeats = double(system.GetRepeat()) + 1.0;
        return ParticleWrappedIndex(std::floor(double(lifeFraction) * kParticleTableLast * repeats));
    }
    return ParticleTableIndex(lifeFraction * float(kParticleTableLast));
}

int32_t engParticleEmitterRef::ColorIndex(float lifeFraction, const engParticleSystem& system)
{
    // A repeating gradient runs round the table; a repeat below 0 means none, as 0 does (it
    // would otherwise point before the table).
    if (system.GetRepeat() > 0)
    {
        const int32_t p = ParticleClamp(ParticleFloorToInt(double(lifeFraction) * kParticleTableLast), 0, INT32_MAX);
        return static_cast<int32_t>((int64_t(system.GetRepeat()) + 1) * p % kParticleTableLast);
    }
    return ParticleTableIndex(lifeFraction * float(kParticleTableLast));
}

int32_t engParticleEmitterRef::AlphaAt(int32_t index, const engParticleSystem& system, float systemVisibility) const
{
    return ParticleByte(float(system.GetAlphaGradient().Entry(index)) * systemVisibility * m_visibilityFactor);
}

Color3i engParticleEmitterRef::TintedColor(int32_t index, const engParticleSystem& system) const
{
    const Color3i& gradient = system.GetColorGradient().Entry(index);
    const float t = m_tintStrength;
    if (!(t > 0.0f))
        return gradient;
    const float keep = 1.0f - t;
    return {ParticleByte(float(m_tint[0]) * t + float(gradient.r) * keep),
            ParticleByte(float(m_tint[1]) * t + float(gradient.g) * keep),
            ParticleByte(float(m_tint[2]) * t + float(gradient.b) * keep)};
}

int32_t engParticleEmitterRef::GetAlpha(float lifeFraction, const engParticleSystem& system)
{
    RefreshStepFactors();
    return AlphaAt(AlphaIndex(lifeFraction, system), system, system.Visibility().GetPercent(m_stepCount));
}

Color4i engParticleEmitterRef::GetColor(float lifeFraction, const engParticleSystem& system)
{
    RefreshStepFactors();
    const int32_t p = ColorIndex(lifeFraction, system);
    const Color3i c = TintedColor(p, system);
    return {c.r, c.g, c.b, AlphaAt(p, system, system.Visibility().GetPercent(m_stepCount))};
}

void engParticleEmitterRef::RefreshColors()
{
    for (engParticleSystemState& state : m_systems)
    {
        if (state.system->GetColorType() != engParticleSystem::kColorOverLife)
            continue;
        for (engParticle* p = state.first; p; p = p->next)
        {
            const Color4i c = GetColor(p->lifeFraction, *state.system);
            p->r = c.r, p->g = c.g, p->b = c.b, p->alpha = c.a;
        }
    }
}

// --- life cycle ----------------------------------------------------------------------------------

bool engParticleEmitterRef::Start() { return Start(m_position); }

bool engParticleEmitterRef::Start(const vec2f& point)
{
    if (!Precache())
        return false;
    ClearParticles();
    m_state = kRunning;
    m_position = m_previousPosition = point;
    m_stepCount = 0;
    m_clock = 0;
    m_lastStepTime = 0;
    m_emissionBudget = m_pool->GetPoolLimit();
    for (engParticleSystemState& state : m_systems)
        if (state.system->IsSingleParticle())
            Spawn(state, m_position, 0.0f);
    const int32_t preload = std::min(m_definition->GetFramesToPreload(), engParticleEmitter::kMaxFramesToPreload);
    for (int32_t i = 0; i < preload; ++i)
        Step();
    BuildQuads();
    return true;
}

void engParticleEmitterRef::Stop(int32_t fadeSteps)
{
    if (m_state == kStopped)
        return;
    const int64_t n = std::max(fadeSteps, 0);
    m_state = kStopping;
    m_fadeCounter = 1;
    m_fadeSteps = ParticleSaturate(n + 1);
    for (engParticleSystemState& state : m_systems)
        if (state.system->IsSingleParticle())
            for (engParticle* p = state.first; p; p = p->next)
                p->life = ParticleSaturate(n + 30);
}

void engParticleEmitterRef::Clear()
{
    if (m_state == kStopped)
        return;
    m_state = kStopped;
    ClearParticles();
}

void engParticleEmitterRef::ClearParticles()
{
    for (engParticleSystemState& state : m_systems)
    {
        for (engParticle* p = state.first; p;)
        {
            engParticle* next = p->next;
            m_pool->FreeParticle(p);
            p = next;
        }
        state.first = state.last = nullptr;
        state.count = 0;
    }
    m_liveCount = 0;
}

void engParticleEmitterRef::Unlink(engParticleSystemState& state, engParticle* previous, engParticle* particle)
{
    if (previous)
        previous->next = particle->next;
    else
        state.first = particle->next;
    if (state.last == particle)
        state.last = previous;
    --state.count;
    --m_liveCount;
    m_pool->FreeParticle(particle);
}

void engParticleEmitterRef::Update(float dt)
{
    if (m_state == kStopped)
        return;
    m_clock += dt;
    // One step at most: the time beyond it is not carried over.
    if (m_clock - m_lastStepTime > kStepTime)
    {
        Step();
        m_lastStepTime = m_clock;
    }
    if (m_quadsDirty)
    {
        m_quadsDirty = 0;
        BuildQuads();
    }
}

void engParticleEmitterRef::Step()
{
    // A stopped instance does not age (and must not emit).
    if (m_state == kStopped || !Precache())
        return;
    const engParticleEmitter& def = *m_definition;
    ++m_stepCount;
    m_emissionBudget = m_pool->GetPoolLimit();

    if (m_state == kRunning && def.GetLifeTime() >= 1 && m_stepCount >= def.GetLifeTime())
    {
        m_state = kStopping;
        m_fadeSteps = 21;
        m_fadeCounter = 1;
        for (engParticleSystemState& state : m_systems)
            if (state.system->IsSingleParticle())
                for (engParticle* p = state.first; p; p = p->next)
                    p->life = 50;
    }

    float fade = 1.0f;
    if (m_state == kStopping)
    {
        if (m_fadeCounter >= m_fadeSteps)
        {
            fade = 0.0f;
            if (m_liveCount == 0)
            {
                Clear();
                return;
            }
        }
        else
            fade = 1.0f - float(m_fadeCounter) / float(m_fadeSteps);
        if (m_fadeCounter < INT32_MAX)
            ++m_fadeCounter;
    }
    const bool stopping = m_state == kStopping;

    const int32_t step = m_stepCount;
    RefreshStepFactors();
    const auto percent = [&](Channel c) { return def.GetChannel(c).GetPercent(step); };
    const float zoom = percent(engParticleEmitter::kZoom);
    const float motionFactor = percent(engParticleEmitter::kMotionRand) * 0.33333334f;
    const float weightFactor = percent(engParticleEmitter::kWeight) * 0.0033333336f;
    const float velocityFactor = percent(engParticleEmitter::kVelocity) * 0.016666668f;
    const float sizeFactor = percent(engParticleEmitter::kSize) * 0.0073333336f;
    const float spinFactor = percent(engParticleEmitter::kSpin) * 0.33333334f;
    const float lifeFactor = 2.0f * percent(engParticleEmitter::kLife);
    const float numberFactor = percent(engParticleEmitter::kNumber) * 3.1f;

    // Everything a particle reads is copied into locals first: the compiler cannot tell that the
    // particles' stores leave the instance and the definition alone, and would read them again
    // for every particle.
    const float scaleX = m_scale.x, scaleY = m_scale.y;
    const vec2f position = m_position;
    for (engParticleSystemState& state : m_systems)
    {
        const engParticleSystem& sys = *state.system;
        const bool single = sys.IsSingleParticle();
        const bool animated = sys.IsAnimated();
        const bool alignKept = sys.GetAngleType() == engParticleSystem::kAngleAlign && sys.GetKeepAlign();
        // The direction of movement is read by random motion (never with a motion channel that
        // is 0 throughout) and by a kept alignment; otherwise nothing needs it worked out.
        const bool readsDirection = alignKept || !ParticleZeroCurve(sys.Motion().Base()) ||
                                    !ParticleZeroCurve(sys.Motion().Variation());
        const float specifiedAngle = sys.GetSpecifiedAngle();
        const bool colorOverLife = sys.GetColorType() == engParticleSystem::kColorOverLife;
        const bool alphaFromGradient = sys.GetAlphaMode() == 0 || sys.GetAlphaMode() == 1;
        const int64_t frameDelay = 20 - int64_t(sys.GetAnimSpeed());
        const int32_t lastFrame = static_cast<int32_t>(state.frames.size()) - 1;
        const float visibility = sys.Visibility().GetPercent(step);
        const ParticleOverLife motionOverLife(sys.Motion()), weightOverLife(sys.Weight());
        const ParticleOverLife velocityOverLife(sys.Velocity()), sizeOverLifeCurve(sys.Size());
        const ParticleOverLife spinOverLife(sys.Spin());
        const ParticleColours colours(*this, sys, visibility);

        engParticle* previous = nullptr;
        for (engParticle* p = state.first; p;)
        {
            engParticle* next = p->next;
            p->life -= 1;
            if (p->life <= 0)
            {
                if (!single || stopping)
                {
                    Unlink(state, previous, p);
                    p = next;
                    continue;
                }
                // A single particle is reborn.
                p->life = ParticleFloorToInt(sys.Life().GetValue(step) * lifeFactor);
                if (p->life <= 0)
                    p->life = 1000000;
                p->lifeFraction = 0.0f;
                p->lifeStep = 1.0f / float(p->life);
            }
            else
                p->lifeFraction += p->lifeStep;
            const float f = p->lifeFraction;

            if (animated)
            {
                if (++p->frameTimer >= frameDelay)
                {
                    ++p->frame;
                    p->frameTimer = 0;
                }
                if (p->frame > lastFrame)
                    p->frame = 0;
            }

            if (single)
            {
                p->x = position.x;
                p->y = position.y;
                p->baseWidth = sys.Size().GetValue(step);
                p->baseHeight = sys.IsUniformSize() ? p->baseWidth : sys.Height().GetValue(step);
                p->spin = sys.Spin().GetValue(step);
            }
            else
            {
                const float m = p->motionRand * motionFactor * motionOverLife(f) * zoom;
                if (std::fabs(m) > 0.1f)
                {
                    const ParticleSinCos a = ParticleSinCosDegrees(EngRandomFloat() * 360.0f + p->direction - 180.0f);
                    p->vx += a.c * m;
                    p->vy += a.s * m;
                }
                p->fall += weightOverLife(f) * p->weight * weightFactor;
                const float ov = velocityOverLife(f);
                const float dx = p->vx * ov * velocityFactor;
                const float dy = p->vy * ov * velocityFactor;
                p->x += dx * scaleX * zoom;
                p->y += (dy + p->fall) * scaleY * zoom;
                // Without movement the particle keeps its direction.
                if (readsDirection)
                {
                    const float length = std::sqrt(dx * dx + dy * dy);
                    if (length > 0.0f)
                        p->direction = ParticleAcosDegrees(dx / length);
                }
            }

            const float sizeOverLife = sizeOverLifeCurve(f);
            p->width = p->baseWidth * sizeOverLife * sizeFactor * zoom;
            p->height = p->baseHeight * sizeOverLife * sizeFactor * zoom;

            if (alignKept)
                p->angle = specifiedAngle + p->direction;
            else
                p->angle += spinOverLife(f) * p->spin * spinFactor;

            // GetColor and GetAlpha, with this step's factors read once for the system.
            if (colorOverLife)
            {
                const int32_t index = colours.ColorIndex(f);
                colours.Tinted(index, p->r, p->g, p->b);
                if (!alphaFromGradient)
                    p->alpha = colours.Alpha(index);
            }
            if (alphaFromGradient)
            {
                int32_t alpha = colours.Alpha(colours.AlphaIndex(f));
                if (single)
                    alpha = ParticleToInt(float(alpha) * fade);
                p->alpha = ParticleClamp(alpha, 0, 255);
            }
            previous = p;
            p = next;
        }
    }

    if (!stopping)
        for (engParticleSystemState& state : m_systems)
        {
            const engParticleSystem& sys = *state.system;
            if (sys.IsSingleParticle())
                continue;
            state.accumulator += sys.Number().GetValue(step) * numberFactor * kStepTime * fade * m_pool->GetDensity();
            if (!(state.accumulator > 1.0f))
                continue;
            const int32_t whole = ParticleFloorToInt(state.accumulator);
            state.accumulator -= float(whole);
            if (sys.GetMaxNumber() <= 0)
                EmitBatch(state, whole);
            else
            {
                const int32_t k = std::min(whole, sys.GetMaxNumber() - state.count);
                if (k >= 1)
                    EmitBatch(state, k);
            }
        }

    for (engParticleSystemState& state : m_systems)
        state.peak = std::max(state.peak, state.count);
    m_peakCount = std::max(m_peakCount, m_liveCount);
    m_previousPosition = m_position;
    m_quadsDirty = 1;
}

// --- emission ------------------------------------------------------------------------------------

bool engParticleEmitterRef::EmitBatch(engParticleSystemState& state, int32_t count)
{
    const vec2f way = m_position - m_previousPosition;
    const float length = std::sqrt(way.x * way.x + way.y * way.y);
    if (!(length > 0.0f))
    {
        for (int32_t i = 0; i < count; ++i)
            if (!EmitAt(state, m_position))
                return false;
        return true;
    }
    // Spread along the way the instance moved during the step, from where it was.
    const vec2f unit(way.x / length, way.y / length);
    for (int32_t i = 0; i < count; ++i)
        if (!EmitAt(state, m_previousPosition + unit * (float(i) * length / float(count))))
            return false;
    return true;
}

void engParticleEmitterRef::UpdateTransform()
{
    m_transform = engMatrix::FromTransform(vec2f(0, 0), m_angle, m_scale);
    m_transformDirty = 0;
}

bool engParticleEmitterRef::SpawnInOut(engParticleSystemState& state, const vec2f& point, const vec2f& local, float in,
                                       float out)
{
    const vec2f at = point + m_transform.TransformPoint(local);
    const engParticleEmitter::Emission& e = m_definition->GetEmission();
    if (e.in && !Spawn(state, at, in))
        return false;
    if (e.out && !Spawn(state, at, out))
        return false;
    return true;
}

bool engParticleEmitterRef::EmitAt(engParticleSystemState& state, const vec2f& point)
{
    if (!m_definition)
        return false;
    if (m_transformDirty)
        UpdateTransform();
    const engParticleEmitter& def = *m_definition;
    const int32_t step = m_stepCount;
    const engParticleEmitter::Emission& e = def.GetEmission();
    const float w = m_useEffectArea ? def.GetChannel(engParticleEmitter::kX).GetValue(step) : m_emissionArea.x;
    const float h = m_useEffectArea ? def.GetChannel(engParticleEmitter::kY).GetValue(step) : m_emissionArea.y;
    const float d = m_pool->GetDensity();
    const float A = m_angle;
    const int64_t P = e.points, PB = e.pointsBy;
    // Every emission point takes one from the step's budget.
    auto take = [this] { return m_emissionBudget-- > 0; };
    auto startAngle = [&] { return def.GetChannel(engParticleEmitter::kAngle).GetValue(step); };

    switch (def.GetShapeType())
    {
    case engParticleEmitter::kShapePoint:
        return take() && Spawn(state, point, -A);

    case engParticleEmitter::kShapeLine:
    {
        const float L = w;
        if (e.atPoints)
        {
            for (int64_t k = 0; k < P; ++k)
                if (!take() || !SpawnInOut(state, point, {L / float(P) * float(k) - L / 2, 0}, -A, -180 - A))
                    return false;
            return true;
        }
        const int32_t n = ParticleToInt(L * d / 40 + 1);
        for (int32_t i = 0; i < n; ++i)
            if (!take() || !SpawnInOut(state, point, {EngRandomFloat() * L - L / 2, 0}, -A, -180 - A))
                return false;
        return true;
    }

    case engParticleEmitter::kShapeCircle:
    case engParticleEmitter::kShapeEllipse:
    {
        const bool circle = def.GetShapeType() == engParticleEmitter::kShapeCircle;
        vec2f radius;
        if (circle)
            radius.x = radius.y = m_useEffectArea ? w : m_emissionArea.x * 0.5f;
        else
            radius = m_useEffectArea ? vec2f(w, h) : m_emissionArea * 0.5f;
        auto at = [&](float theta) {
            const ParticleSinCos t = ParticleSinCosDegrees(theta);
            return SpawnInOut(state, point, {radius.x * t.c, radius.y * t.s}, theta - 90 - A,
                              theta - 270 - A);
        };
        if (e.atPoints)
        {
            for (int64_t k = 0; k < P; ++k)
                if (!take() || !at(startAngle() + 360.0f / float(P) * float(k)))
                    return false;
            return true;
        }
        const int32_t n =
            circle ? ParticleFloorToInt(radius.x * d / 20 + 1) : ParticleToInt(1.0 + std::trunc(radius.x * d / 20));
        for (int32_t i = 0; i < n; ++i)
        {
            if (!take())
                return false;
            const float theta = EngRandomFloat() * 360.0f + startAngle();
            if (!at(theta))
                return false;
        }
        return true;
    }

    case engParticleEmitter::kShapeArea:
    {
        auto at = [&](const vec2f& local) {
            return take() && Spawn(state, point + m_transform.TransformPoint(local), -A);
        };
        if (e.atPoints)
        {
            for (int64_t j = 0; j < PB; ++j)
                for (int64_t i = 0; i < P; ++i)
                    if (!at({w / float(P) * float(i) - w / 2, h / float(PB) * float(j) - h / 2}))
                        return false;
            return true;
        }
        // The count grows with the logarithm of the area; an area of 1 or less emits nothing.
        const float product = w * d * h;
        const int32_t n = product > 1.0f ? ParticleToInt(std::log(product)) : 0;
        for (int32_t i = 0; i < n; ++i)
        {
            const float r1 = EngRandomFloat();
            const float r2 = EngRandomFloat();
            if (!at({r1 * w - w / 2, r2 * h - h / 2}))
                return false;
        }
        return true;
    }

    case engParticleEmitter::kShapeAreaHollow:
    {
        auto edge = [&](const vec2f& local, float in, float out) {
            return take() && SpawnInOut(state, point, local, in, out);
        };
        if (e.atPoints)
        {
            const float q = w / (float(P) + 1.0f), s = h / (float(PB) + 1.0f);
            for (int64_t k = 1; k <= P; ++k)
                if (!edge({float(k) * q - w / 2, -h / 2}, -180 - A, -A) ||
                    !edge({w / 2 - float(k) * q, h / 2}, -A, -180 - A))
                    return false;
            for (int64_t k = 1; k <= PB; ++k)
                if (!edge({w / 2, float(k) * s - h / 2}, -90 - A, -270 - A) ||
                    !edge({-w / 2, h / 2 - float(k) * s}, -270 - A, -90 - A))
                    return false;
            return true;
        }
        const int32_t n1 = ParticleToInt(1.0 + std::trunc(w * d / 80));
        const int32_t n2 = ParticleToInt(1.0 + std::trunc(h * d / 80));
        for (int32_t i = 0; i < n1; ++i)
            if (!edge({EngRandomFloat() * w - w / 2, -h / 2}, -180 - A, -A))
                return false;
        for (int32_t i = 0; i < n1; ++i)
            if (!edge({EngRandomFloat() * w - w / 2, h / 2}, -A, -180 - A))
                return false;
        for (int32_t i = 0; i < n2; ++i)
            if (!edge({-w / 2, EngRandomFloat() * h - h / 2}, -270 - A, -90 - A))
                return false;
        for (int32_t i = 0; i < n2; ++i)
            if (!edge({w / 2, EngRandomFloat() * h - h / 2}, -90 - A, -270 - A))
                return false;
        return true;
    }

    default: // the image shape emits nothing
        return true;
    }
}

bool engParticleEmitterRef::Spawn(engParticleSystemState& state, const vec2f& point, float a)
{
    if (!m_definition || !m_pool || !state.system)
        return false;
    engParticle* p = m_pool->AllocParticle();
    if (!p)
        return false;
    const engParticleEmitter& def = *m_definition;
    const engParticleSystem& sys = *state.system;
    const int32_t step = m_stepCount;
    const auto percent = [&](Channel c) { return def.GetChannel(c).GetPercent(step); };

    int32_t life = ParticleFloorToInt(sys.Life().GetValue(step) * percent(engParticleEmitter::kLife) * 2.0f);
    if (sys.IsSingleParticle() && life <= 0)
        life = 100000;
    const int32_t frames = static_cast<int32_t>(state.frames.size());
    p->frame = sys.HasRandomStartFrame() && frames >= 2 ? EngRand() % frames : 0;
    p->frameTimer = 0;
    p->x = point.x;
    p->y = point.y;
    p->fall = 0.0f;
    p->lifeFraction = 0.0f;
    p->lifeStep = life > 0 ? 1.0f / float(life) : 0.0f;
    p->baseWidth = sys.Size().GetValue(step);
    p->baseHeight = sys.IsUniformSize() ? p->baseWidth : sys.Height().GetValue(step);
    p->weight = sys.Weight().GetSpread(step);
    p->spin = sys.Spin().GetSpread(step);
    p->motionRand = sys.Motion().GetSpread(step);
    const float emissionAngle = def.GetChannel(engParticleEmitter::kEmissionAngle).GetValue(step);
    p->direction = def.GetChannel(engParticleEmitter::kEmissionRange).GetSpread(step) + (360.0f - emissionAngle + a);
    const float speed =
        sys.Velocity().GetOverLife(0.0f) * sys.Velocity().GetSpread(step) * percent(engParticleEmitter::kVelocity);
    const ParticleSinCos launch = ParticleSinCosDegrees(p->direction);
    p->vx = speed * launch.c;
    p->vy = speed * launch.s;

    // Without colour keys a colour chosen at birth comes from the start of the gradient.
    const auto& keys = sys.GetColorGradient().keys;
    float colourAt = 0.0f;
    if (sys.GetColorType() == engParticleSystem::kColorRandomPoint && !keys.empty())
        colourAt = EngRandomFloat() * keys.back().time;
    else if (sys.GetColorType() == engParticleSystem::kColorRandomKey && !keys.empty())
        colourAt = keys[static_cast<size_t>(EngRand()) % keys.size()].time;
    const Color4i c = GetColor(colourAt, sys);
    p->r = c.r, p->g = c.g, p->b = c.b, p->alpha = c.a;
    if (sys.GetAlphaMode() == 0 || sys.GetAlphaMode() == 1)
        p->alpha = GetAlpha(0.0f, sys);
    p->alpha = ParticleToInt(float(p->alpha) * m_alpha);

    float angle = sys.GetSpecifiedAngle();
    if (sys.GetAngleType() == engParticleSystem::kAngleAlign)
        angle = sys.GetSpecifiedAngle() + p->direction;
    else if (sys.GetAngleType() == engParticleSystem::kAngleRandom)
        angle = EngRandomFloat() * float(sys.GetAngleRange()) + float(sys.GetAngleOffset());
    p->angle = 360.0f - m_angle + angle;

    const float size = sys.Size().GetOverLife(0.0f) * percent(engParticleEmitter::kSize) *
                       percent(engParticleEmitter::kZoom) * 0.0073333336f;
    p->width = p->baseWidth * size;
    p->height = p->baseHeight * size;

    // A particle without life is never shown (its draws above still happen, so the particles
    // after it are the same as ever).
    if (life <= 0)
    {
        m_pool->FreeParticle(p);
        return true;
    }
    p->life = life;
    p->next = nullptr;
    if (state.last)
        state.last->next = p;
    else
        state.first = p;
    state.last = p;
    ++state.count;
    ++m_liveCount;
    return true;
}

// --- quads and drawing ---------------------------------------------------------------------------

void engParticleEmitterRef::BuildQuads()
{
    const float alpha = m_alpha, scaleX = m_scale.x, scaleY = m_scale.y;
    for (engParticleSystemState& state : m_systems)
    {
        if (!state.first)
            continue;
        const engParticleSystem& sys = *state.system;
        const int32_t handle = state.picture ? state.picture->GetHandle() : -1;
        const vec2i size = state.picture ? state.picture->GetSize() : vec2i(0, 0);
        const float pw = float(size.x), ph = float(size.y);
        const engRecti* frames = state.frames.data();
        const size_t frameCount = state.frames.size();
        const float cx = -float(sys.GetRefX()), cy = -float(sys.GetRefY());
        const float ox = float(sys.GetDrawOffsetX()), oy = float(sys.GetDrawOffsetY());
        for (engParticle* p = state.first; p; p = p->next)
        {
            p->drawAlpha = ParticleByte(float(p->alpha) * alpha);
            float fw = pw, fh = ph, u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            if (frameCount)
            {
                const engRecti& f = frames[p->frame >= 0 && size_t(p->frame) < frameCount ? size_t(p->frame) : 0];
                fw = float(f.w), fh = float(f.h);
                u0 = float(f.x) / pw, u1 = (float(f.x) + fw) / pw;
                v0 = float(f.y) / ph, v1 = (float(f.y) + fh) / ph;
            }
            // Scale by the particle's size, turn by 360 - angle, move to the particle.
            if (!(p->angle == p->quadAngle))
            {
                const ParticleSinCos turn = ParticleSinCosDegrees(360.0f - p->angle);
                p->quadAngle = p->angle;
                p->quadCos = turn.c;
                p->quadSin = turn.s;
            }
            const float sx = p->width * scaleX, sy = p->height * scaleY;
            const float m0 = sx * p->quadCos, m1 = sy * p->quadSin, m3 = -sx * p->quadSin, m4 = sy * p->quadCos;
            const float tx = p->x + ox, ty = p->y + oy;
            const float x0 = cx - fw / 2, x1 = cx + fw / 2, y0 = cy - fh / 2, y1 = cy + fh / 2;
            const float ax0 = m0 * x0, ax1 = m0 * x1, ay0 = m1 * y0 + tx, ay1 = m1 * y1 + tx;
            const float bx0 = m3 * x0, bx1 = m3 * x1, by0 = m4 * y0 + ty, by1 = m4 * y1 + ty;
            engVertex* q = p->quad.corners;
            q[0] = engVertex(ax0 + ay0, bx0 + by0, u0, v0);
            q[1] = engVertex(ax1 + ay0, bx1 + by0, u1, v0);
            q[2] = engVertex(ax1 + ay1, bx1 + by1, u1, v1);
            q[3] = engVertex(ax0 + ay1, bx0 + by1, u0, v1);
            p->quad.image = handle;
        }
    }
}

void engParticleEmitterRef::Draw() { DrawTransformed(engMatrix()); }

void engParticleEmitterRef::DrawTransformed(const engMatrix& matrix)
{
    if (!IsPrecached())
        return;
    const bool identity = matrix == engMatrix();
    engDraw* draw = engDraw::Instance();
    for (const engParticleSystemState& state : m_systems)
    {
        // A system without a picture has nothing to show.
        if (!state.first || state.first->quad.image < 0)
            continue;
        if (state.system->IsIntense())
            draw->SetAdditive(true);
        for (const engParticle* p = state.first; p; p = p->next)
        {
            draw->SetColorRGBA(p->r, p->g, p->b, p->drawAlpha);
            if (identity)
                draw->DrawQuad(p->quad);
            else
            {
                engQuad quad = p->quad;
                quad.ApplyMatrix(matrix);
                draw->DrawQuad(quad);
            }
        }
        draw->SetAdditive(false);
    }
}

// --- placement and settings ----------------------------------------------------------------------

void engParticleEmitterRef::SetPosition(const vec2f& point) { m_position = point; }

void engParticleEmitterRef::MoveTo(const vec2f& point) { MoveBy(point - m_position); }

void engParticleEmitterRef::MoveBy(const vec2f& offset)
{
    if (offset.IsZero())
        return;
    m_position = m_position + offset;
    m_previousPosition = m_position;
    for (engParticleSystemState& state : m_systems)
        for (engParticle* p = state.first; p; p = p->next)
        {
            p->x += offset.x;
            p->y += offset.y;
            p->quad.Translate(offset);
        }
}

void engParticleEmitterRef::SetAngle(float degrees)
{
    if (degrees == m_angle)
        return;
    m_transformDirty = 1;
    const float turn = degrees - m_angle;
    for (engParticleSystemState& state : m_systems)
        if (state.system->IsSingleParticle())
            for (engParticle* p = state.first; p; p = p->next)
                p->angle -= turn;
    m_angle = degrees;
}

void engParticleEmitterRef::SetScale(float x, float y)
{
    if (x == m_scale.x && y == m_scale.y)
        return;
    m_transformDirty = 1;
    const float fx = 1.0f + x - m_scale.x, fy = 1.0f + y - m_scale.y;
    for (engParticleSystemState& state : m_systems)
        for (engParticle* p = state.first; p; p = p->next)
        {
            p->x = m_position.x + (p->x - m_position.x) * fx;
            p->y = m_position.y + (p->y - m_position.y) * fy;
        }
    m_scale = vec2f(x, y);
    m_quadsDirty = 1;
}

void engParticleEmitterRef::SetAlpha(float alpha)
{
    if (!(alpha > 0.0f))
        alpha = 0.0f;
    else if (alpha >= 1.0f)
        alpha = 1.0f;
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    m_quadsDirty = 1;
}

void engParticleEmitterRef::SetTint(int32_t r, int32_t g, int32_t b)
{
    m_tint[0] = r;
    m_tint[1] = g;
    m_tint[2] = b;
}

void engParticleEmitterRef::SetEmissionArea(float width, float height) { m_emissionArea = vec2f(width, height); }

int32_t engParticleEmitterRef::GetParticleCount(int index) const
{
    if (index < 0)
        return m_liveCount;
    return index < GetSystemCount() ? m_systems[static_cast<size_t>(index)].count : 0;
}
