// The skeletal-animation widget (layout type "spine"): a skeleton file, a skin and one named
// animation played once or in a loop, drawn at the widget's place, angle, scale and colour,
// optionally mirrored. The end of an animation played once is reported with event 9 (false).
// Requests: 9 with a boolean plays or stops (without one the widget answers 9 with its play
// flag), 10 with a name switches the animation.
#pragma once

#include "framework/layout/engLayoutObject.h"

#include <cstdint>
#include <memory>
#include <string>

class engSpineInstance;
class engSpineSkeletonData;

class engLayoutSpine : public engLayoutObject
{
public:
    engLayoutSpine();
    ~engLayoutSpine() override;

    // The path of the skeleton files without extension; a new name replaces the skeleton (read at
    // once when the widget's resources are loaded).
    virtual void SetSpine(const std::string& name);
    virtual const std::string& GetSpine() const { return m_spine; }
    virtual void SetAnimation(const std::string& name);
    virtual const std::string& GetAnimation() const { return m_animation; }
    virtual void SetSkin(const std::string& name);
    virtual const std::string& GetSkin() const { return m_skin; }
    virtual void SetPlay(bool on);
    virtual bool GetPlay() const { return m_play != 0; }
    virtual void SetLoop(bool on);
    virtual bool GetLoop() const { return m_loop != 0; }

    // Null until the widget's resources are loaded.
    engSpineInstance* GetInstance() const { return m_instance.get(); }
    // Whether the end of an animation played once is reported (and the skeleton put back).
    void SetStop(bool on) { m_stop = on ? 1 : 0; }

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;
    void OnColorChanged() override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnDraw() override;
    void OnCustomRequest(const engRequest& request) override;
    bool OnLoadResources() override;
    void OnAlphaChanged() override;
    bool OnUnloadResources() override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;

private:
    // Position, scale and angle from the widget's world transform.
    void PlaceInstance();
    // The instance takes the widget's place, skin, colour and mirrors, and starts the animation.
    void SetUpInstance();

    std::unique_ptr<engSpineInstance> m_instance;
    std::unique_ptr<engSpineSkeletonData> m_data;
    std::string m_spine;
    std::string m_animation;
    uint8_t m_play = 0;
    uint8_t m_loop = 1;
    std::string m_skin;
    uint8_t m_flipX = 0;
    uint8_t m_flipY = 0;
    uint8_t m_stop = 1;
};
