// One kind of particle of a particle effect (its picture, drawing and the curves of its properties)
// and the building blocks those curves are made of: the piecewise-linear curve, the channels of one,
// two or three curves with their random evaluation, and the 500-entry alpha and colour gradients.
#pragma once

#include "core/Color3i.h"
#include "core/Color4i.h"
#include "framework/engXmlNode.h"

#include <cstdint>
#include <string>
#include <vector>

class engParticleEmitter;

class engParticleSystem
{
public:
    // The bounds a curve's values are held to when it is loaded.
    struct Range
    {
        float min = 0, max = 0;
    };

    struct CurvePoint
    {
        float x = 0, y = 0;
        bool operator==(const CurvePoint&) const = default;
    };

    // A piecewise-linear curve over points kept in ascending order of x.
    class Curve
    {
    public:
        // 0 without points; the one point's y; the segment holding x; else the last point's y.
        // Curves of two points (most over-life curves) are read inline: every particle reads
        // several of them every step.
        float Evaluate(float x) const
        {
            return m_points.size() == 2 ? Between(m_points[0], m_points[1], x) : EvaluateAny(x);
        }
        float EvaluateAny(float x) const;
        // A curve of the two points a and b (a.x <= b.x) at x.
        static float Between(const CurvePoint& a, const CurvePoint& b, float x)
        {
            if (a.x <= x && x <= b.x && a.x != b.x)
                return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
            return b.y;
        }
        // Appends (x, y); inside the covered range (ends included, two points or more) the point
        // takes the curve's current value there instead of y, so the shape does not change.
        // The index of the added point (FindPoint), -1 when it cannot be found again.
        int AddPoint(float x, float y);
        // Ascending x; points of equal x keep their order.
        void Sort();
        // The first index whose x and y both equal the arguments; -1 when there is none.
        int FindPoint(float x, float y) const;
        // Empties the curve, then reads the "Point" children of the child element called name,
        // each y held to the range. False when that element is missing.
        bool Load(engXmlNode parent, const char* name, const Range& range);
        void Save(engXmlNode parent, const char* name) const;
        // Keeps the curve within x <= end: the first point beyond it moves to end and every later
        // point goes.
        void EndAt(float end);
        void Clear() { m_points.clear(); }

        const std::vector<CurvePoint>& GetPoints() const { return m_points; }

    private:
        std::vector<CurvePoint> m_points;
    };

    // One curve over the effect's age (its base curve).
    class Channel1
    {
    public:
        Channel1() = default;
        Channel1(CurvePoint base, Range baseRange);

        // The base curve at x.
        virtual float GetValue(int x) const;
        // The base value spread at random over [-b/2, b/2).
        virtual float GetSpread(int x) const;
        virtual void SaveXml(engXmlNode parent, const char* name) const;
        virtual bool LoadXml(engXmlNode parent, const char* name);
        // The base value as a fraction (a value of 100 gives 1).
        float GetPercent(int x) const { return m_base.Evaluate(static_cast<float>(x)) * 0.01f; }

        Curve& Base() { return m_base; }
        const Curve& Base() const { return m_base; }
        const Range& BaseRange() const { return m_baseRange; }

    protected:
        // Channels live inside their owners and are never deleted through a base.
        Curve m_base;
        Range m_baseRange;
    };

    // Adds a variation curve: a random amount added to, or spread around, the base value.
    class Channel2 : public Channel1
    {
    public:
        Channel2() = default;
        Channel2(CurvePoint base, Range baseRange, CurvePoint variation, Range variationRange);

        // b(x) + r × v(x).
        float GetValue(int x) const override;
        // b(x) + (2r - 1) × v(x).
        float GetSpread(int x) const override;
        void SaveXml(engXmlNode parent, const char* name) const override;
        // Name, then name + "Variation"; the variation is read only when the base was found.
        bool LoadXml(engXmlNode parent, const char* name) override;

        Curve& Variation() { return m_variation; }
        const Curve& Variation() const { return m_variation; }

    protected:
        Curve m_variation;
        Range m_variationRange;
    };

    // Adds a multiplier over the particle's own life (its x runs from 0 to 1).
    class Channel3 : public Channel2
    {
    public:
        Channel3() = default;
        // The over-life curve starts as 100 at 0 and at 1.
        Channel3(CurvePoint base, Range baseRange, CurvePoint variation, Range variationRange, Range overLifeRange);

        void SaveXml(engXmlNode parent, const char* name) const override;
        // Base and variation as a two-curve channel, then name + "OverLife" when both were found;
        // true only when all three were found. A missing over-life element leaves that curve as
        // it was.
        bool LoadXml(engXmlNode parent, const char* name) override;
        // The over-life value at a life fraction, as a fraction (100 gives 1).
        float GetOverLife(float a) const { return m_overLife.Evaluate(a) * 0.01f; }

        Curve& OverLife() { return m_overLife; }
        const Curve& OverLife() const { return m_overLife; }

    protected:
        Curve m_overLife;
        Range m_overLifeRange;
    };

    // A lookup table of kEntries values over a particle's life, rebuilt from a few keys.
    template <class T>
    class Gradient
    {
    public:
        static constexpr int kEntries = 500;

        // The entry at an index; indices outside the table read its nearest end.
        virtual T Get(int index) const { return Entry(index); }
        // The same without the virtual call, for the simulation's inner loop.
        const T& Entry(int index) const { return m_table[index < 0 ? 0 : index >= kEntries ? kEntries - 1 : index]; }
        // Fills the table from the keys.
        virtual void Rebuild() = 0;

    protected:
        ~Gradient() = default;

        T m_table[kEntries] = {};
    };

    class AlphaGradient : public Gradient<uint8_t>
    {
    public:
        struct Key
        {
            uint8_t alpha = 0;
            float time = 0;
        };
        void Rebuild() override;
        std::vector<Key> keys;
    };

    class ColorGradient : public Gradient<Color3i>
    {
    public:
        struct Key
        {
            int32_t r = 0, g = 0, b = 0;
            float time = 0;
        };
        void Rebuild() override;
        std::vector<Key> keys;
    };

    // Particle angle types.
    enum : int32_t
    {
        kAngleAlign = 0,
        kAngleRandom = 1,
        kAngleSpecify = 2,
    };
    // Colour types: the colour follows the particle's life, or is fixed at birth from a random
    // point of the gradient or from a random key.
    enum : int32_t
    {
        kColorOverLife = 0,
        kColorRandomPoint = 1,
        kColorRandomKey = 2,
    };

    engParticleSystem(engParticleEmitter* owner, const std::string& name);
    engParticleSystem(const engParticleSystem&) = delete;
    engParticleSystem& operator=(const engParticleSystem&) = delete;

    // Reads a "ParticleSystem" element. Keys that are absent keep their values; channel elements
    // that are absent leave empty base curves.
    bool LoadXml(engXmlNode element);

    engParticleEmitter* GetOwner() const { return m_owner; }
    const std::string& GetName() const { return m_name; }
    // Lower case, without its last ".png" and what follows; empty when the file's name was refused.
    const std::string& GetTexture() const { return m_texture; }
    int32_t GetDrawOffsetX() const { return m_drawOffsetX; }
    int32_t GetDrawOffsetY() const { return m_drawOffsetY; }
    int32_t GetAngleType() const { return m_angleType; }
    int32_t GetAngleRange() const { return m_angleRange; }
    int32_t GetAngleOffset() const { return m_angleOffset; }
    bool GetKeepAlign() const { return m_keepAlign != 0; }
    float GetSpecifiedAngle() const { return m_specifiedAngle; }
    bool IsIntense() const { return m_intense != 0; }
    bool IsSingleParticle() const { return m_singleParticle != 0; }
    int32_t GetRefX() const { return m_refX; }
    int32_t GetRefY() const { return m_refY; }
    bool IsAnimated() const { return m_animated != 0; }
    bool HasRandomStartFrame() const { return m_randomStartFrame != 0; }
    int32_t GetAnimSpeed() const { return m_animSpeed; }
    int32_t GetMaxNumber() const { return m_maxNumber; }
    bool IsUniformSize() const { return m_uniformSize != 0; }

    const Channel1& Visibility() const { return m_visibility; }
    const Channel2& Life() const { return m_life; }
    const Channel2& Number() const { return m_number; }
    const Channel3& Size() const { return m_size; }
    const Channel3& Height() const { return m_height; }
    const Channel3& Velocity() const { return m_velocity; }
    const Channel3& Weight() const { return m_weight; }
    const Channel3& Spin() const { return m_spin; }
    const Channel3& Motion() const { return m_motion; }

    const AlphaGradient& GetAlphaGradient() const { return m_alphaGradient; }
    int32_t GetAlphaRepeat() const { return m_alphaRepeat; }
    int32_t GetAlphaMode() const { return m_alphaMode; }
    const ColorGradient& GetColorGradient() const { return m_colorGradient; }
    int32_t GetRepeat() const { return m_repeat; }
    int32_t GetColorType() const { return m_colorType; }

private:
    engParticleEmitter* m_owner;
    std::string m_name;
    std::string m_texture;
    int32_t m_drawOffsetX = 0, m_drawOffsetY = 0;
    int32_t m_angleType = kAngleSpecify;
    int32_t m_angleRange = 0;
    int32_t m_angleOffset = 0;
    int32_t m_keepAlign = 0;
    float m_specifiedAngle = 0;
    int32_t m_intense = 0;
    int32_t m_singleParticle = 0;
    int32_t m_refX = 0, m_refY = 0;
    int32_t m_animated = 0;
    int32_t m_randomStartFrame = 0;
    int32_t m_animSpeed = 0;
    int32_t m_maxNumber = 0;
    int32_t m_uniformSize = 1;

    Channel1 m_visibility;
    Channel2 m_life;
    Channel2 m_number;
    Channel3 m_size;
    Channel3 m_height;
    Channel3 m_velocity;
    Channel3 m_weight;
    Channel3 m_spin;
    Channel3 m_motion;

    AlphaGradient m_alphaGradient;
    int32_t m_alphaRepeat = 0;
    int32_t m_alphaMode = 1;
    ColorGradient m_colorGradient;
    int32_t m_repeat = 0;
    int32_t m_colorType = kColorOverLife;
};
