// The alpha and colour gradients of particles: a few keys over a particle's life turned into
// 500-entry lookup tables.
#include "framework/engParticleSystem.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int kGradientEntries = engParticleSystem::AlphaGradient::kEntries;

// An entry of a table: the value rounded down and held to 0..255 (a value a hair below 0 at the
// end of a falling segment reads 0, never wraps to 255).
int32_t GradientEntry(float value)
{
    const float v = std::floor(value);
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : static_cast<int32_t>(v);
}

// Fills one component of a table: value(key) reads the component of a key, put(index, entry)
// stores an entry. With one key the whole table takes its value. Otherwise every pair of
// neighbouring keys interpolates over the entries between their times, the last key's time
// being the end of the table; entries no pair covers keep what they held.
template <class Key, class Value, class Put>
void FillGradientComponent(const std::vector<Key>& keys, Value value, Put put)
{
    if (keys.empty())
        return;
    const float lastTime = keys.back().time;
    // Keys that end at time 0 (or before, or at no number) have no span to spread over: the
    // table takes the last key's value.
    if (keys.size() == 1 || !(lastTime > 0.0f))
    {
        const int32_t entry = GradientEntry(value(keys.back()));
        for (int j = 0; j < kGradientEntries; ++j)
            put(j, entry);
        return;
    }
    // The indices are worked out in 32-bit floats, as the effect files were tuned with.
    const float scale = float(kGradientEntries) / lastTime;
    for (size_t i = 0; i + 1 < keys.size(); ++i)
    {
        float j0 = std::floor(keys[i].time * scale);
        float j1 = std::floor(keys[i + 1].time * scale);
        if (j1 >= float(kGradientEntries))
            j1 = float(kGradientEntries - 1);
        if (!(j0 <= j1) || j1 < 0.0f)
            continue;
        float v = value(keys[i]);
        const float step = j0 == j1 ? 0.0f : (v - value(keys[i + 1])) / (j0 - j1);
        // A key before time 0 starts its segment outside the table: the walk starts at entry 0
        // with the value the segment has there.
        if (j0 < 0.0f)
        {
            v += step * -j0;
            j0 = 0.0f;
        }
        for (int j = int(j0); j <= int(j1); ++j)
        {
            put(j, GradientEntry(v));
            v += step;
        }
    }
}
} // namespace

void engParticleSystem::AlphaGradient::Rebuild()
{
    FillGradientComponent(
        keys, [](const Key& k) { return float(k.alpha); }, [this](int j, int32_t e) { m_table[j] = uint8_t(e); });
}

void engParticleSystem::ColorGradient::Rebuild()
{
    FillGradientComponent(
        keys, [](const Key& k) { return float(k.r); }, [this](int j, int32_t e) { m_table[j].r = e; });
    FillGradientComponent(
        keys, [](const Key& k) { return float(k.g); }, [this](int j, int32_t e) { m_table[j].g = e; });
    FillGradientComponent(
        keys, [](const Key& k) { return float(k.b); }, [this](int j, int32_t e) { m_table[j].b = e; });
}
