// Numeric helpers shared by the stepping, the emission and the drawing of running particle effects:
// integer conversions, gradient table positions and a fast sine and cosine. Inline, so that the
// particle loops keep them inlined.
#pragma once

#include "framework/engParticleSystem.h"

#include <bit>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdint>

namespace particles_detail
{
constexpr float kParticleDegToRad = 3.14159265358979f / 180.0f;
// The last entry of a gradient table (colour and alpha tables have the same length).
constexpr int kParticleTableLast = engParticleSystem::AlphaGradient::kEntries - 1;

// The integer part of a value, held to the int32 range; 0 for a value that is no number.
inline int32_t ParticleToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int32_t ParticleFloorToInt(double v) { return ParticleToInt(std::floor(v)); }

inline int32_t ParticleClamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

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
    // Rounded to the nearest quarter, halves away from 0 (the sign copied rather than tested).
    const int32_t q = static_cast<int32_t>(turns + std::copysign(0.5f, turns));
    const float x = (turns - float(q)) * 1.57079632679f;
    const float x2 = x * x;
    const float s = x * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880)))));
    const float c = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24 + x2 * (-1.0f / 720 + x2 * (1.0f / 40320))));
    // The quadrant by bit operations rather than a branch, which random angles would mispredict
    // most of the time: odd quadrants swap sine and cosine, then signs flip (exactly as negating).
    const uint32_t sBits = std::bit_cast<uint32_t>(s), cBits = std::bit_cast<uint32_t>(c);
    const uint32_t swap = (sBits ^ cBits) & (0u - (uint32_t(q) & 1u));
    const uint32_t sinSign = (uint32_t(q) & 2u) << 30, cosSign = (uint32_t(q + 1) & 2u) << 30;
    return {std::bit_cast<float>((sBits ^ swap) ^ sinSign), std::bit_cast<float>((cBits ^ swap) ^ cosSign)};
}

// ParticleSinCosDegrees of four angles at once, bit for bit the same: the same sums in the same
// order on four lanes. A lane beyond the polynomials' range goes to the single form.
inline void ParticleSinCosDegrees4(const float* degrees, float* sines, float* cosines)
{
#if defined(__SSE2__)
    const __m128 d = _mm_loadu_ps(degrees);
    const __m128 turns = _mm_mul_ps(d, _mm_set1_ps(1.0f / 90.0f));
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)));
    const __m128 magnitude = _mm_andnot_ps(signBit, turns);
    // Lanes that are no number or too large (the comparison fails for both).
    const int far = 15 ^ _mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(4194304.0f)));
    const __m128 half = _mm_or_ps(_mm_set1_ps(0.5f), _mm_and_ps(signBit, turns));
    const __m128i q = _mm_cvttps_epi32(_mm_add_ps(turns, half));
    const __m128 x = _mm_mul_ps(_mm_sub_ps(turns, _mm_cvtepi32_ps(q)), _mm_set1_ps(1.57079632679f));
    const __m128 x2 = _mm_mul_ps(x, x);
    const auto mul = [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); };
    const auto add = [](float k, __m128 b) { return _mm_add_ps(_mm_set1_ps(k), b); };
    const __m128 s = mul(
        x, add(1.0f,
               mul(x2, add(-1.0f / 6, mul(x2, add(1.0f / 120,
                                                  mul(x2, add(-1.0f / 5040, mul(x2, _mm_set1_ps(1.0f / 362880))))))))));
    const __m128 c = add(
        1.0f,
        mul(x2, add(-0.5f, mul(x2, add(1.0f / 24, mul(x2, add(-1.0f / 720, mul(x2, _mm_set1_ps(1.0f / 40320)))))))));
    const __m128i sBits = _mm_castps_si128(s), cBits = _mm_castps_si128(c);
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    const __m128i swap =
        _mm_and_si128(_mm_xor_si128(sBits, cBits), _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(q, one)));
    const __m128i sinSign = _mm_slli_epi32(_mm_and_si128(q, two), 30);
    const __m128i cosSign = _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(q, one), two), 30);
    _mm_storeu_ps(sines, _mm_castsi128_ps(_mm_xor_si128(_mm_xor_si128(sBits, swap), sinSign)));
    _mm_storeu_ps(cosines, _mm_castsi128_ps(_mm_xor_si128(_mm_xor_si128(cBits, swap), cosSign)));
    if (far)
        for (int i = 0; i < 4; ++i)
            if (far & (1 << i))
            {
                const ParticleSinCos single = ParticleSinCosDegrees(degrees[i]);
                sines[i] = single.s, cosines[i] = single.c;
            }
#else
    for (int i = 0; i < 4; ++i)
    {
        const ParticleSinCos single = ParticleSinCosDegrees(degrees[i]);
        sines[i] = single.s, cosines[i] = single.c;
    }
#endif
}

} // namespace particles_detail
