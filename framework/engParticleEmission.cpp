// Emission of running particle effects from their effect's shape: where along the step's way,
// how many from each shape, and each new particle's start. The random draws happen in a fixed
// order, so an effect started from the same state of the engine's generator looks the same every
// time.
#include "framework/engParticleEmitterRef.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleManager.h"
#include "framework/engParticleMath.h"
#include "framework/engParticleSystem.h"

#include <cmath>

using particles_detail::ParticleFloorToInt;
using particles_detail::ParticleSinCos;
using particles_detail::ParticleSinCosDegrees;
using particles_detail::ParticleToInt;

// False from here or from any method below means that emission has to stop, because the budget or
// the pool is used up or something needed is not set; the rest of the batch is then dropped.
bool engParticleEmitterRef::EmitBatch(engParticleSystemState& state, int32_t count)
{
    const vec2f way = m_position - m_previousPosition;
    const float length = std::sqrt(way.x * way.x + way.y * way.y);
    // Without movement there is no direction to divide out, so the whole batch starts at the
    // current position.
    if (!(length > 0.0f))
    {
        for (int32_t i = 0; i < count; ++i)
            if (!EmitAt(state, m_position))
                return false;
        return true;
    }
    // Spread along the way the instance moved during the step, from where it was.
    const vec2f unit(way.x / length, way.y / length);
    // Starts at the previous position and leaves out the end of the way: 3 emissions over a way of
    // 30 lie at 0, 10 and 20.
    for (int32_t i = 0; i < count; ++i)
        if (!EmitAt(state, m_previousPosition + unit * (float(i) * length / float(count))))
            return false;
    return true;
}

// Built around the origin, so it only turns and scales a local offset; the emission point is added
// by the callers. A change of m_angle or m_scale has to set the dirty flag, or shapes keep their
// old pose.
void engParticleEmitterRef::UpdateTransform()
{
    m_transform = engMatrix::FromTransform(vec2f(0, 0), m_angle, m_scale);
    m_transformDirty = 0;
}

// With both flags set, one emission point gives two particles at the same place, launched by
// different angles. They cost one unit of the budget, which the callers take beforehand. With
// neither flag nothing is spawned, and that is no failure.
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

// Turns one emission into the points of the effect's shape, each laid out around the local origin,
// placed by the instance's transform and handed to Spawn with a launch angle. True means the shape
// was completed, even if it held no points.
bool engParticleEmitterRef::EmitAt(engParticleSystemState& state, const vec2f& point)
{
    if (!m_definition)
        return false;
    if (m_transformDirty)
        UpdateTransform();
    const engParticleEmitter& def = *m_definition;
    const int32_t step = m_stepCount;
    const engParticleEmitter::Emission& e = def.GetEmission();
    // The area comes from the effect's channels at this step or, when the instance has its own,
    // from m_emissionArea.
    const float w = m_useEffectArea ? def.GetChannel(engParticleEmitter::kX).GetValue(step) : m_emissionArea.x;
    const float h = m_useEffectArea ? def.GetChannel(engParticleEmitter::kY).GetValue(step) : m_emissionArea.y;
    const float d = m_pool->GetDensity();
    // Subtracted from each launch angle: the matrix takes (1, 0) to (cos A, -sin A), which is the
    // direction -A in the sine and cosine of Spawn, so launches turn together with the shape.
    const float A = m_angle;
    const int64_t P = e.points, PB = e.pointsBy;
    // Every emission point takes one from the step's budget.
    auto take = [this] { return m_emissionBudget-- > 0; };
    auto startAngle = [&] { return def.GetChannel(engParticleEmitter::kAngle).GetValue(step); };

    switch (def.GetShapeType())
    {
    case engParticleEmitter::kShapePoint: return take() && Spawn(state, point, -A);

    case engParticleEmitter::kShapeLine:
    {
        const float L = w;
        if (e.atPoints)
        {
            // Evenly spaced from the left end, with the right end left out: length 100 and 4
            // points give -50, -25, 0 and 25.
            for (int64_t k = 0; k < P; ++k)
                if (!take() || !SpawnInOut(state, point, {L / float(P) * float(k) - L / 2, 0}, -A, -180 - A))
                    return false;
            return true;
        }
        // One point more than the length times density over 40, so a line of length 0 still emits:
        // length 80 at density 1 gives 3.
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
        // The channel's value is the radius itself, while the instance's own area is a full width:
        // 60 means a radius of 60 from the channel but 30 from the area.
        if (circle)
            radius.x = radius.y = m_useEffectArea ? w : m_emissionArea.x * 0.5f;
        else
            radius = m_useEffectArea ? vec2f(w, h) : m_emissionArea * 0.5f;
        // The launch angles follow the point around the rim. With an emission angle of 90 and no
        // spread, the rightmost point (theta 0) launches its in particle at 360 - 90 - 90 = 180,
        // towards the centre, and its out particle at 0, away from it.
        auto at = [&](float theta) {
            const ParticleSinCos t = ParticleSinCosDegrees(theta);
            return SpawnInOut(state, point, {radius.x * t.c, radius.y * t.s}, theta - 90 - A, theta - 270 - A);
        };
        if (e.atPoints)
        {
            // Equal angles from the start angle, which is read again for each point: 4 points lie
            // at 0, 90, 180 and 270 beyond it.
            for (int64_t k = 0; k < P; ++k)
                if (!take() || !at(startAngle() + 360.0f / float(P) * float(k)))
                    return false;
            return true;
        }
        // Only the horizontal radius counts, for the ellipse too: radius 50 at density 1 gives 3
        // points either way.
        const int32_t n =
            circle ? ParticleFloorToInt(radius.x * d / 20 + 1) : ParticleToInt(1.0 + std::trunc(radius.x * d / 20));
        for (int32_t i = 0; i < n; ++i)
        {
            // Asked before the angle is drawn, so a refused point uses up no random number.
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
        // The filled area ignores the in and out flags: each point gives one particle, launched
        // like that of the point shape.
        auto at = [&](const vec2f& local) {
            return take() && Spawn(state, point + m_transform.TransformPoint(local), -A);
        };
        if (e.atPoints)
        {
            // Row by row from the top left corner, with the right and bottom borders left out: 100
            // × 60 with 2 by 3 points has x at -50 and 0, y at -30, -10 and 10.
            for (int64_t j = 0; j < PB; ++j)
                for (int64_t i = 0; i < P; ++i)
                    if (!at({w / float(P) * float(i) - w / 2, h / float(PB) * float(j) - h / 2}))
                        return false;
            return true;
        }
        // The count grows with the logarithm of the area; an area of 1 or less emits nothing.
        const float product = w * d * h;
        // The test also keeps the logarithm from zero and negative products. An area of 100 × 100
        // at density 1 has a logarithm of about 9.2.
        const int32_t n = product > 1.0f ? ParticleToInt(std::log(product)) : 0;
        for (int32_t i = 0; i < n; ++i)
        {
            // x is drawn before y; swapping the two would scatter the particles differently from
            // the same generator state.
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
            // Dividing by one more than the number of points keeps the corners free: width 100
            // with 3 points has a spacing of 25, so the top edge gets -25, 0 and 25.
            const float q = w / (float(P) + 1.0f), s = h / (float(PB) + 1.0f);
            // Opposite edges take turns, the bottom one running from right to left, so a budget
            // that ends midway leaves the pair at most one point apart.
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
        // Each count is for one edge and is used for both edges of its pair: width 160 at density
        // 1 gives 1 + 2 = 3 on the top and 3 on the bottom. The edges are filled one after
        // another, so a short budget leaves the later ones bare.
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

// Fills one record from the pool and appends it to the system's list; a is the launch angle the
// shape asks for. The order of the reads and draws is part of the effect's look, so a new draw
// belongs after the existing ones.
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
    const auto percent = [&](engParticleEmitter::Channel c) { return def.GetChannel(c).GetPercent(step); };

    int32_t life = ParticleFloorToInt(sys.Life().GetValue(step) * percent(engParticleEmitter::kLife) * 2.0f);
    // A single particle whose life comes out as 0 or less lives for 100000 steps instead of being
    // discarded below.
    if (sys.IsSingleParticle() && life <= 0)
        life = 100000;
    const int32_t frames = static_cast<int32_t>(state.frames.size());
    // The frames are empty until the instance precaches; with fewer than two the frame is 0 and no
    // random number is used.
    p->frame = sys.HasRandomStartFrame() && frames >= 2 ? EngRand() % frames : 0;
    p->frameTimer = 0;
    p->x = point.x;
    p->y = point.y;
    p->fall = 0.0f;
    p->lifeFraction = 0.0f;
    // The fraction reaches 1 as the life runs out: 50 steps give 0.02 a step. The test avoids
    // dividing by zero for a particle that is freed further down.
    p->lifeStep = life > 0 ? 1.0f / float(life) : 0.0f;
    p->baseWidth = sys.Size().GetValue(step);
    p->baseHeight = sys.IsUniformSize() ? p->baseWidth : sys.Height().GetValue(step);
    p->weight = sys.Weight().GetSpread(step);
    p->spin = sys.Spin().GetSpread(step);
    p->motionRand = sys.Motion().GetSpread(step);
    const float emissionAngle = def.GetChannel(engParticleEmitter::kEmissionAngle).GetValue(step);
    // An emission angle of 90 with a = 0 and no spread gives 270, whose sine is -1: straight up,
    // as y grows downwards.
    p->direction = def.GetChannel(engParticleEmitter::kEmissionRange).GetSpread(step) + (360.0f - emissionAngle + a);
    const float speed =
        sys.Velocity().GetOverLife(0.0f) * sys.Velocity().GetSpread(step) * percent(engParticleEmitter::kVelocity);
    const ParticleSinCos launch = ParticleSinCosDegrees(p->direction);
    p->vx = speed * launch.c;
    p->vy = speed * launch.s;

    // Without colour keys a colour chosen at birth comes from the start of the gradient.
    const auto& keys = sys.GetColorGradient().keys;
    // A random point is a draw times the last key's time, anywhere along the gradient; a random
    // key is the exact time of one key. Testing for keys first also keeps the modulo from dividing
    // by zero.
    float colourAt = 0.0f;
    if (sys.GetColorType() == engParticleSystem::kColorRandomPoint && !keys.empty())
        colourAt = EngRandomFloat() * keys.back().time;
    else if (sys.GetColorType() == engParticleSystem::kColorRandomKey && !keys.empty())
        colourAt = keys[static_cast<size_t>(EngRand()) % keys.size()].time;
    const Color4i c = GetColor(colourAt, sys);
    p->r = c.r, p->g = c.g, p->b = c.b, p->alpha = c.a;
    // In these two modes the alpha at the start of life replaces the one that came with the
    // colour; the instance's own alpha scales whichever was chosen.
    if (sys.GetAlphaMode() == 0 || sys.GetAlphaMode() == 1)
        p->alpha = GetAlpha(0.0f, sys);
    p->alpha = ParticleToInt(float(p->alpha) * m_alpha);

    // The random type draws from the offset upwards: range 90, offset 45 and a draw of 0.5 give
    // 90.
    float angle = sys.GetSpecifiedAngle();
    if (sys.GetAngleType() == engParticleSystem::kAngleAlign)
        angle = sys.GetSpecifiedAngle() + p->direction;
    else if (sys.GetAngleType() == engParticleSystem::kAngleRandom)
        angle = EngRandomFloat() * float(sys.GetAngleRange()) + float(sys.GetAngleOffset());
    p->angle = 360.0f - m_angle + angle;

    // Scales only the current size; baseWidth and baseHeight stay as drawn from the channels.
    const float size = sys.Size().GetOverLife(0.0f) * percent(engParticleEmitter::kSize) *
                       percent(engParticleEmitter::kZoom) * 0.0073333336f;
    p->width = p->baseWidth * size;
    p->height = p->baseHeight * size;

    // A particle without life is never shown (its draws above still happen, so the particles
    // after it are the same as ever).
    if (life <= 0)
    {
        // The record is not in the list yet, so it can go straight back to the pool. The result is
        // true because the rest of the batch can go on.
        m_pool->FreeParticle(p);
        return true;
    }
    p->life = life;
    // The new particle becomes the tail, so its link has to end the list; in an empty list it
    // becomes the head as well.
    p->next = nullptr;
    if (state.last)
        state.last->next = p;
    else
        state.first = p;
    state.last = p;
    // One count is for this system and the other for the whole instance, so they have to change
    // together.
    ++state.count;
    ++m_liveCount;
    return true;
}
