// Running particle effects: resources and frames, colours, quads and drawing, placement. The step
// is in engParticleStep.cpp, emission from the effect's shape in engParticleEmission.cpp.
// The random draws happen in a fixed order, so an effect started from the same state of the
// engine's generator looks the same every time.
#include "framework/engParticleEmitterRef.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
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
using particles_detail::ParticleTableIndex;

engParticleSystemState::~engParticleSystemState() = default;

namespace
{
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
} // namespace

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
        m_systems = definition->TakeSystemList();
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
    // The definition keeps the list's storage for its next instance.
    if (m_definition)
        m_definition->KeepSystemList(m_systems);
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
    for (int i = 0; i < GetSystemCount(); ++i)
    {
        engParticleSystemState& state = m_systems[size_t(i)];
        engParticleTexture* texture = m_definition->GetTexture(i);
        state.frames = {};
        if (texture && texture->Precache())
            state.frames = texture->frames;
    }
    m_precached = 1;
    return true;
}

// The pictures belong to the definition, which keeps them for the next instance.
void engParticleEmitterRef::Unload()
{
    if (!IsPrecached())
        return;
    Clear();
    ClearParticles();
    m_precached = 0;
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
        LoadTexture(state, m_definition->GetTexture(i));
    }
}

void engParticleEmitterRef::LoadTexture(engParticleSystemState& state, engParticleTexture* texture)
{
    if (!texture || !texture->picture)
        return;
    state.picture = texture->picture.get();
    state.frameWidth = texture->frameWidth;
    state.frameHeight = texture->frameHeight;
    state.frameCount = texture->frameCount;
    if (IsPrecached())
    {
        texture->Precache();
        state.frames = texture->frames;
        const int32_t handle = state.picture->GetHandle();
        for (engParticle* p = state.first; p; p = p->next)
            p->quad.image = handle;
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
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    const bool identity = matrix == engMatrix();
    engDraw* draw = engDraw::Instance();
    // The textured particles of a system go to the engine in runs of one picture, in one call
    // each: a field of marks draws one effect hundreds of times a frame, and a call per particle
    // made the engine look the picture and its batch up again for every one. The scratch keeps
    // its storage, so that a steady frame allocates nothing; its first run slots are in use, and
    // each quad is written whole over its slot (the slots are made and zeroed only as it grows).
    static std::vector<TexturedQuad> s_quads;
    size_t run = 0;
    int32_t runImage = -1;
    auto sendRun = [&]() {
        if (run > 0)
            engine->DrawQuadsTextured(runImage, s_quads.data(), static_cast<int>(run));
        run = 0;
    };
    for (const engParticleSystemState& state : m_systems)
    {
        // A system without a picture has nothing to show.
        if (!state.first || state.first->quad.image < 0)
            continue;
        if (state.system->IsIntense())
            draw->SetAdditive(true);
        // Each particle goes to the engine as engDraw::DrawQuad would hand it over, its corners
        // moved as engQuad::ApplyMatrix moves them, without a copy of the quad, in the colour of
        // its own (the engine's current colour is the last particle's afterwards).
        bool coloured = false;
        int32_t red = 0, green = 0, blue = 0, alpha = 0;
        for (const engParticle* p = state.first; p; p = p->next)
        {
            const engVertex* c = p->quad.corners;
            float xs[4], ys[4];
            for (int i = 0; i < 4; ++i)
            {
                if (identity)
                {
                    xs[i] = c[i].x;
                    ys[i] = c[i].y;
                }
                else
                {
                    const vec2f moved = matrix.TransformPoint(vec2f(c[i].x, c[i].y));
                    xs[i] = moved.x;
                    ys[i] = moved.y;
                }
            }
            if (p->quad.image < 0 || p->quad.image != runImage)
                sendRun();
            if (p->quad.image < 0)
            {
                // A particle without a picture is a plain quad in the current colour.
                if (!coloured || p->r != red || p->g != green || p->b != blue || p->drawAlpha != alpha)
                    engine->SetColor(p->r, p->g, p->b, p->drawAlpha);
                red = p->r, green = p->g, blue = p->b, alpha = p->drawAlpha;
                coloured = true;
                engine->DrawQuad(xs, ys);
                continue;
            }
            runImage = p->quad.image;
            red = p->r, green = p->g, blue = p->b, alpha = p->drawAlpha;
            coloured = true;
            if (run == s_quads.size())
                s_quads.resize(s_quads.size() * 2 + 64);
            TexturedQuad& q = s_quads[run++];
            for (int i = 0; i < 4; ++i)
            {
                q.xs[i] = xs[i];
                q.ys[i] = ys[i];
                q.us[i] = c[i].u;
                q.vs[i] = c[i].v;
            }
            // Packed as the engine's SetColor takes the channels: below 0 is 0, else the low byte.
            auto channel = [](int32_t value) { return static_cast<uint32_t>(value < 0 ? 0 : value & 0xFF); };
            q.color = channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
        }
        sendRun();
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
