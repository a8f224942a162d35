// The progress bar of layout files (type name "bar"): its nine-slice quads are cut at a value
// between 0 and 1 so that the part before the cut shows the fill picture; a second value shows
// the difference between the two in a third picture, and an optional sprite or frame animation
// rides on the fill edge.
#pragma once

#include "framework/engSprite.h"
#include "framework/layout/engLayoutImageHolder.h"

#include <memory>
#include <string>

class engLayoutBar : public engLayoutImageHolder
{
public:
    enum Slot : int32_t
    {
        kImageEmpty = 0,
        kImageFill = 1,
        kImageDifference = 2,
    };

    engLayoutBar();
    ~engLayoutBar() override;

    // Clamped to 0..1; rebuilds the quads when it changes. No event.
    virtual void SetValue(float value);
    virtual float GetValue() const { return m_value; }
    virtual void SetSecondValue(float value);
    virtual float GetSecondValue() const { return m_secondValue; }
    // Layout units left out of the fill range at each end.
    virtual void SetDeadzone(int32_t units);
    virtual int32_t GetDeadzone() const { return m_deadzone; }

    // The sprite or frame animation on the fill edge, made from a picture name (its frames
    // described by the name + ".txt"); a name that gives none leaves none and an empty name.
    void SetAnim(const std::string& name);
    const std::string& GetAnimName() const { return m_animName; }
    engSprite* GetAnim() const { return m_anim.get(); }

    void BuildQuads() override;
    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnUpdate(float dt) override;
    void OnDraw() override;
    // 9: a value that reads as a number sets the value, another asks for it (answered as event
    // 9); 10 likewise for the second value (event 10).
    void OnCustomRequest(const engRequest& request) override;

private:
    // Splits the local quads at the fill position of value x; the quads before it take handle.
    void Cut(float x, int32_t handle);
    // The width of the animation's current frame while the value x has not reached the end.
    float EdgeWidth(float x) const;
    void Rebuild();

    float m_value = 0.0f;
    float m_secondValue = 0.0f;
    int32_t m_deadzone = 0;
    std::string m_animName;
    std::unique_ptr<engSprite> m_anim;
};
