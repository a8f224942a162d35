// The quads of running particle effects, built for the particles of one system at a time: by the
// step as each particle moves, and by the whole build after a preload or a change of scale.
#pragma once

#include "framework/engImage.h"
#include "framework/engParticle.h"
#include "framework/engParticleMath.h"
#include "framework/engParticleSystem.h"

#include <cstddef>
#include <cstdint>

namespace particles_detail
{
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
} // namespace particles_detail
