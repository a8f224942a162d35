// Running particle effects: resources and frames, colours, stepping, quads and drawing, placement.
// Emission from the effect's shape is in engParticleEmission.cpp.
// The random draws happen in a fixed order, so an effect started from the same state of the
// engine's generator looks the same every time.
#include "framework/engParticleEmitterRef.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engImagePack.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleManager.h"
#include "framework/engParticleMath.h"
#include "framework/engParticleSystem.h"
#include "framework/engTextFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

using particles_detail::ParticleFloorToInt;
using particles_detail::ParticleSinCos;
using particles_detail::ParticleSinCosDegrees;
using particles_detail::ParticleToInt;

engParticleSystemState::~engParticleSystemState() = default;

namespace
{
constexpr float kParticleRadToDeg = 180.0f / 3.14159265358979f;
// The first line of a texture's frame file is read up to this many characters.
constexpr int kParticleFrameLineLimit = 128;
constexpr int kParticleTableLast = engParticleSystem::AlphaGradient::kEntries - 1;

using Channel = engParticleEmitter::Channel;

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

// The quads of one system's particles, with the picture, its frames and the instance's alpha and
// scale read once.
class ParticleQuads
{
public:
    ParticleQuads(const engParticleSystemState& state, float alpha, const vec2f& scale)
        : m_frames(state.frames.data()),
          m_frameCount(state.frames.size()),
          m_handle(state.picture ? state.picture->GetHandle() : -1),
          m_alpha(alpha),
          m_scaleX(scale.x),
          m_scaleY(scale.y),
          m_cx(-float(state.system->GetRefX())),
          m_cy(-float(state.system->GetRefY())),
          m_ox(float(state.system->GetDrawOffsetX())),
          m_oy(float(state.system->GetDrawOffsetY()))
    {
        const vec2i size = state.picture ? state.picture->GetSize() : vec2i(0, 0);
        m_pw = float(size.x), m_ph = float(size.y);
    }

    void operator()(engParticle& p) const
    {
        p.drawAlpha = ParticleByte(float(p.alpha) * m_alpha);
        float fw = m_pw, fh = m_ph, u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (m_frameCount)
        {
            const engRecti& f = m_frames[p.frame >= 0 && size_t(p.frame) < m_frameCount ? size_t(p.frame) : 0];
            fw = float(f.w), fh = float(f.h);
            u0 = float(f.x) / m_pw, u1 = (float(f.x) + fw) / m_pw;
            v0 = float(f.y) / m_ph, v1 = (float(f.y) + fh) / m_ph;
        }
        // Scale by the particle's size, turn by 360 - angle, move to the particle.
        if (!(p.angle == p.quadAngle))
        {
            const ParticleSinCos turn = ParticleSinCosDegrees(360.0f - p.angle);
            p.quadAngle = p.angle;
            p.quadCos = turn.c;
            p.quadSin = turn.s;
        }
        const float sx = p.width * m_scaleX, sy = p.height * m_scaleY;
        const float m0 = sx * p.quadCos, m1 = sy * p.quadSin, m3 = -sx * p.quadSin, m4 = sy * p.quadCos;
        const float tx = p.x + m_ox, ty = p.y + m_oy;
        const float x0 = m_cx - fw / 2, x1 = m_cx + fw / 2, y0 = m_cy - fh / 2, y1 = m_cy + fh / 2;
        const float ax0 = m0 * x0, ax1 = m0 * x1, ay0 = m1 * y0 + tx, ay1 = m1 * y1 + tx;
        const float bx0 = m3 * x0, bx1 = m3 * x1, by0 = m4 * y0 + ty, by1 = m4 * y1 + ty;
        engVertex* q = p.quad.corners;
        q[0] = engVertex(ax0 + ay0, bx0 + by0, u0, v0);
        q[1] = engVertex(ax1 + ay0, bx1 + by0, u1, v0);
        q[2] = engVertex(ax1 + ay1, bx1 + by1, u1, v1);
        q[3] = engVertex(ax0 + ay1, bx0 + by1, u0, v1);
        p.quad.image = m_handle;
    }

private:
    const engRecti* m_frames;
    size_t m_frameCount;
    int32_t m_handle;
    float m_alpha, m_scaleX, m_scaleY, m_cx, m_cy, m_ox, m_oy;
    float m_pw = 0, m_ph = 0;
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
    // The preloaded steps leave the quads to the one build after them.
    for (int32_t i = 0; i < preload; ++i)
        RunStep(false);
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

void engParticleEmitterRef::Step() { RunStep(true); }

void engParticleEmitterRef::RunStep(bool buildQuads)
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
        // Each particle's quad is built as soon as it has moved, while its record is at hand.
        const ParticleQuads quads(state, m_alpha, m_scale);

        // Random motion draws from the engine's generator through a local copy of its state, put
        // back after the system's particles: the draws keep their order, and the loop's values
        // stay in registers instead of being saved around a call for every particle. A single
        // particle has no random motion; its channels draw from the engine's state themselves.
        uint32_t random = EngRandomGetState();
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
                    const ParticleSinCos a = ParticleSinCosDegrees(EngRandomFloatFrom(random) * 360.0f + p->direction - 180.0f);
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
            if (buildQuads)
                quads(*p);
            previous = p;
            p = next;
        }
        if (!single)
            EngRandomSetState(random);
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

    for (engParticleSystemState& state : m_systems)
        state.peak = std::max(state.peak, state.count);
    m_peakCount = std::max(m_peakCount, m_liveCount);
    m_previousPosition = m_position;
    // With buildQuads every live particle's quad was built above.
    m_quadsDirty = buildQuads ? 0 : 1;
}

// --- quads and drawing ---------------------------------------------------------------------------

void engParticleEmitterRef::BuildQuads()
{
    for (engParticleSystemState& state : m_systems)
    {
        if (!state.first)
            continue;
        const ParticleQuads quads(state, m_alpha, m_scale);
        for (engParticle* p = state.first; p; p = p->next)
            quads(*p);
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
