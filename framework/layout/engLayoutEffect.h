// The particle effect of layout files (type name "effect"): it plays a particle effect of the
// particle catalogue at its place in the screen, and reports when a playing effect ends.
#pragma once

#include "framework/engParticleEmitterRef.h"
#include "framework/layout/engLayoutObject.h"

#include <memory>
#include <string>

class engLayoutEffect : public engLayoutObject
{
public:
    // The size of an effect whose emission area does not follow the widget.
    static constexpr float kDefaultSide = 50.0f;

    engLayoutEffect();
    ~engLayoutEffect() override;

    // A new emitter of the catalogue's effect of that name (none when it knows no such effect).
    virtual void SetEffect(const std::string& name);
    virtual const std::string& GetEffect() const { return m_effectName; }
    virtual void SetMask(const std::string& name) { m_maskName = name; }
    virtual const std::string& GetMask() const { return m_maskName; }
    // On starts the emitter at the next update; off lets its live particles run out.
    virtual void SetPlay(bool on);
    virtual bool GetPlay() const { return m_play != 0; }
    // The emission area follows the widget's size; turned off, the widget is 50 x 50 again.
    virtual void SetResizeable(bool on);
    virtual bool GetResizeable() const { return m_resizeable != 0; }
    // The emitter takes the widget's world scale.
    virtual void SetScaleable(bool on);
    virtual bool GetScaleable() const { return m_scaleable != 0; }
    // Moving the widget moves the live particles with it.
    virtual void SetTranspose(bool on) { m_transpose = on ? 1 : 0; }
    virtual bool GetTranspose() const { return m_transpose != 0; }

    bool HasEmitter() const { return m_emitter != nullptr; }
    // The effect's running instance, or null.
    engParticleEmitterRef* GetEmitter() const { return m_emitter.get(); }

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;
    void CollectResources(std::vector<std::string>& list) override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;
    void OnDraw() override;
    bool OnLoadResources() override;
    bool OnUnloadResources() override;
    void OnAlphaChanged() override;
    void OnColorChanged() override;
    // 9: a value that reads as a bool starts or stops the effect; another asks whether it plays
    // (answered as event 9).
    void OnCustomRequest(const engRequest& request) override;

private:
    // The emitter takes the widget's colour, and its alpha times the colour's alpha.
    void ApplyColor();

    uint8_t m_play = 1;
    uint8_t m_restartPending = 0;
    uint8_t m_resizeable = 0;
    uint8_t m_scaleable = 0;
    uint8_t m_transpose = 0;
    std::string m_effectName;
    std::string m_maskName;
    // Null when the catalogue has no effect of the name: the widget then never loads its
    // resources, and neither updates nor draws.
    std::unique_ptr<engParticleEmitterRef> m_emitter;
};
