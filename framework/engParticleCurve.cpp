// The particle curves and the channels made of them: evaluation, random values, XML form.
#include "Tarnex/portable/Portable.h"
#include "framework/engParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

// Linear interpolation in the first segment that holds x, which relies on the points being in
// order of x. With (0, 10) and (10, 30), x = 5 gives 10 + 0.5 · 20 = 20. No points give 0, a
// single point is a constant, and past the last point its y holds.
float engParticleSystem::Curve::EvaluateAny(float x) const
{
    const size_t n = m_points.size();
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return m_points[0].y;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const CurvePoint& a = m_points[i];
        const CurvePoint& b = m_points[i + 1];
        if (a.x <= x && x <= b.x)
        {
            // A step of zero width (two points at one x) answers its later point.
            if (b.x == a.x)
                return b.y;
            return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
        }
    }
    return m_points[n - 1].y;
}

// A point added within the curve's span does not bend it: the given y is dropped for the curve's
// own value there. On (0, 0), (10, 100), adding (5, 7) stores (5, 50). The given y counts only
// beyond the ends or while there are fewer than two points; an x equal to an end is within the
// span. Returns the index of the point.
int engParticleSystem::Curve::AddPoint(float x, float y)
{
    const size_t n = m_points.size();
    const bool outside = n < 2 || x < m_points.front().x || x > m_points.back().x;
    const float value = outside ? y : Evaluate(x);
    // The points are always in order, so the stable sort of the appended point is its insertion
    // after every point of equal or smaller x.
    const auto at =
        std::upper_bound(m_points.begin(), m_points.end(), x, [](float v, const CurvePoint& p) { return v < p.x; });
    m_points.insert(at, CurvePoint{x, value});
    return FindPoint(x, value);
}

// Stable, because the order of two points at one x decides which way a step goes.
void engParticleSystem::Curve::Sort()
{
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
}

// Exact comparison, meant for coordinates as they were stored; of equal points the first index is
// returned.
int engParticleSystem::Curve::FindPoint(float x, float y) const
{
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].x == x && m_points[i].y == y)
            return static_cast<int>(i);
    return -1;
}

// The old points go before the element is looked up, so a missing element returns false and leaves
// the curve empty, without its default point. An element without points returns true, also with an
// empty curve.
bool engParticleSystem::Curve::Load(engXmlNode parent, const char* name, const Range& range)
{
    m_points.clear();
    const engXmlNode element = parent.GetChild(name);
    if (element.IsNull())
        return false;
    for (engXmlNode point = element.GetChild("Point"); point.IsValid(); point = point.GetNextNamed("Point"))
    {
        float x = 0.0f, y = 0.0f;
        point.GetAttributeFloat("x", x);
        point.GetAttributeFloat("y", y);
        // A point that is not a number ("nan", "inf") is no point of a curve.
        if (!std::isfinite(x) || std::isnan(y))
            continue;
        // An infinite y passes the test above and is brought to the limit of the range here.
        if (y < range.min)
            y = range.min;
        else if (y >= range.max)
            y = range.max;
        // Through AddPoint the order in the file matters: a point that falls within the span of
        // those already read takes the curve's value instead of its own y.
        AddPoint(x, y);
    }
    return true;
}

void engParticleSystem::Curve::Save(engXmlNode parent, const char* name) const
{
    engXmlNode element = parent.AddChild(name);
    for (const CurvePoint& p : m_points)
    {
        engXmlNode point = element.AddChild("Point");
        point.SetAttributeFloat("x", p.x);
        point.SetAttributeFloat("y", p.y);
    }
}

// The first point past end is moved back to it with its y unchanged and the later ones are
// dropped: (0, 100), (0.5, 80), (2, 0), (3, 10) cut at 1 become (0, 100), (0.5, 80), (1, 0). The
// order holds, as all points before it lie at or below end.
void engParticleSystem::Curve::EndAt(float end)
{
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].x > end)
        {
            m_points[i].x = end;
            m_points.resize(i + 1);
            return;
        }
}

// --- channels ----------------------------------------------------------------------------------

namespace
{
// A single point makes the curve the same value at every x.
void SetDefaultPoint(engParticleSystem::Curve& curve, engParticleSystem::CurvePoint point)
{
    curve.Clear();
    curve.AddPoint(point.x, point.y);
}
} // namespace

engParticleSystem::Channel1::Channel1(CurvePoint base, Range baseRange) : m_baseRange(baseRange)
{
    SetDefaultPoint(m_base, base);
}

float engParticleSystem::Channel1::GetValue(int x) const { return m_base.Evaluate(static_cast<float>(x)); }

// Centred on 0 with the base as its full width: for a base of 60, a draw of 0.25 gives 15 - 30 =
// -15.
float engParticleSystem::Channel1::GetSpread(int x) const
{
    const float b = m_base.Evaluate(static_cast<float>(x));
    return EngRandomFloat() * b - b * 0.5f;
}

void engParticleSystem::Channel1::SaveXml(engXmlNode parent, const char* name) const { m_base.Save(parent, name); }

bool engParticleSystem::Channel1::LoadXml(engXmlNode parent, const char* name)
{
    return m_base.Load(parent, name, m_baseRange);
}

engParticleSystem::Channel2::Channel2(CurvePoint base, Range baseRange, CurvePoint variation, Range variationRange)
    : Channel1(base, baseRange), m_variationRange(variationRange)
{
    SetDefaultPoint(m_variation, variation);
}

// The variation is only added on top of the base: base 100, variation 50 and a draw of 0.5 give
// 125. The draw is made even when the variation is 0, so the generator moves on by one per call.
float engParticleSystem::Channel2::GetValue(int x) const
{
    const float b = m_base.Evaluate(static_cast<float>(x));
    const float r = EngRandomFloat();
    return b + r * m_variation.Evaluate(static_cast<float>(x));
}

// Centred on the base, unlike Channel1, with the variation as the reach to each side: base 10,
// variation 4 and a draw of 0.25 give 10 + (2 - 4) = 8.
float engParticleSystem::Channel2::GetSpread(int x) const
{
    const float b = m_base.Evaluate(static_cast<float>(x));
    const float v = m_variation.Evaluate(static_cast<float>(x));
    return b + (2.0f * EngRandomFloat() * v - v);
}

void engParticleSystem::Channel2::SaveXml(engXmlNode parent, const char* name) const
{
    Channel1::SaveXml(parent, name);
    m_variation.Save(parent, (std::string(name) + "Variation").c_str());
}

// Without the base element the variation is not touched; without the variation element the base is
// already replaced when false comes back.
bool engParticleSystem::Channel2::LoadXml(engXmlNode parent, const char* name)
{
    if (!Channel1::LoadXml(parent, name))
        return false;
    return m_variation.Load(parent, (std::string(name) + "Variation").c_str(), m_variationRange);
}

engParticleSystem::Channel3::Channel3(CurvePoint base, Range baseRange, CurvePoint variation, Range variationRange,
                                      Range overLifeRange)
    : Channel2(base, baseRange, variation, variationRange), m_overLifeRange(overLifeRange)
{
    // 100 at both ends of the life keeps the value at 100 throughout until a curve is loaded.
    m_overLife.AddPoint(0.0f, 100.0f);
    m_overLife.AddPoint(1.0f, 100.0f);
}

void engParticleSystem::Channel3::SaveXml(engXmlNode parent, const char* name) const
{
    Channel2::SaveXml(parent, name);
    m_overLife.Save(parent, (std::string(name) + "OverLife").c_str());
}

bool engParticleSystem::Channel3::LoadXml(engXmlNode parent, const char* name)
{
    if (!Channel2::LoadXml(parent, name))
        return false;
    const std::string overLife = std::string(name) + "OverLife";
    // Looked up first because Load would empty the curve: a missing element keeps the over-life
    // points there are, though the result is false.
    if (parent.GetChild(overLife.c_str()).IsNull())
        return false;
    m_overLife.Load(parent, overLife.c_str(), m_overLifeRange);
    // The curve is read at life fractions, which end at 1.
    m_overLife.EndAt(1.0f);
    return true;
}
