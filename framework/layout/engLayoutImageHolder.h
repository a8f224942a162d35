// The base of every layout widget that shows pictures: a fixed number of picture slots and of
// sound slots, one optional particle effect, mirroring, and the nine-slice mode ("resize") in
// which picture 0 is cut into corners, edges and centre so that the widget can take any size.
// Buttons, checkboxes, bars, sliders and scrolling images choose their own slot counts.
#pragma once

#include "framework/engImage.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engQuad.h"
#include "framework/engSound.h"
#include "framework/layout/engLayoutObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class engLayoutImageHolder : public engLayoutObject
{
public:
    // Bits of the border parts built in nine-slice mode.
    enum Border : int32_t
    {
        kBorderTop = 0,
        kBorderBottom = 1,
        kBorderLeft = 2,
        kBorderRight = 3,
        kBorderCentre = 4,
    };
    static constexpr int32_t kAllBorders = 31;

    // How nine-slice mode fills the widget; kResizeTypes holds the names of layout files.
    enum ResizeType : int32_t
    {
        kRepeat = 0,
        kScaleParts = 1,
        kFit = 2,
    };
    static const char* const kResizeTypes[3];

    // The six nine-slice values of a slot, in pixels of its picture.
    enum Slice : int32_t
    {
        kSliceLeft = 0,
        kSliceTop = 1,
        kSliceCentreW = 2,
        kSliceCentreH = 3,
        kSliceRight = 4,
        kSliceBottom = 5,
    };

    // The slot counts are fixed for the widget's life.
    engLayoutImageHolder(int imageCount, int soundCount);
    ~engLayoutImageHolder() override;

    // A new emitter of the named particle effect replaces the old one; none when the catalogue
    // has no effect of that name (the name is kept and saved all the same).
    virtual void SetEffect(const std::string& name);
    virtual const std::string& GetEffect() const { return m_effectName; }
    virtual void SetFlipX(bool on);
    virtual bool GetFlipX() const { return m_flipX != 0; }
    virtual void SetFlipY(bool on);
    virtual bool GetFlipY() const { return m_flipY != 0; }
    // The effect is drawn beneath the picture.
    virtual void SetEffectBefore(bool on) { m_effectBefore = on ? 1 : 0; }
    virtual bool GetEffectBefore() const { return m_effectBefore != 0; }
    // Nothing while the mode is locked by the widget's class.
    virtual void SetResize(bool on);
    virtual bool GetResize() const { return m_resize != 0; }
    virtual void SetResizeType(int32_t index);
    virtual int32_t GetResizeType() const { return m_resizeType; }
    // Draws one picture slot where the widget is, displaced by offset; false (nothing drawn)
    // when the slot has no picture that can be drawn.
    virtual bool DrawImage(int slot, const vec2f& offset);
    // False when the slot has no sound that can play.
    virtual bool PlaySound(int slot);
    // Null for a slot that does not exist.
    virtual engImage* GetImage(int slot);
    virtual int GetImageCount() const { return static_cast<int>(m_images.size()); }
    virtual void SetBorder(int32_t bit, bool on);
    virtual bool GetBorder(int32_t bit) const;
    // Nine-slice mode: the quads in the widget's own space, then on the screen.
    virtual void BuildQuads();
    virtual void TransformQuads();

    // The slot takes the picture (names compare ignoring case; the same name does nothing).
    void SetImage(const std::string& name, int slot);
    // The slot takes the sound (names compare ignoring case; the same name does nothing).
    void SetSound(const std::string& name, int slot);
    // "" for a slot without a name or that does not exist.
    const std::string& GetImageName(int slot) const;
    const std::string& GetSoundName(int slot) const;
    int GetSoundCount() const { return static_cast<int>(m_sounds.size()); }
    // Null for a slot without a loaded sound.
    engSound* GetSound(int slot) const;
    // The slot's six nine-slice values (Slice order); null for a slot that does not exist.
    const float* GetSlice(int slot) const;
    const std::vector<engQuad>& GetLocalQuads() const { return m_localQuads; }
    const std::vector<engQuad>& GetWorldQuads() const { return m_worldQuads; }
    int32_t GetButtonState() const { return m_buttonState; }
    // The effect's running instance, or null.
    engParticleEmitterRef* GetEmitter() const { return m_effect.get(); }

    int32_t GetElementCount() const override { return static_cast<int32_t>(m_localQuads.size()); }
    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;
    void CollectResources(std::vector<std::string>& list) override;

    // The nine-slice description file of a picture: the name cut at its last ".png" (exact case),
    // then ".txt".
    static std::string SliceFileName(const std::string& picture);
    // Reading a description line ("left centre right top centreH bottom", separated by spaces).
    enum SliceLine : int32_t
    {
        kSliceGood = 1,
        // Fewer than six parts: the computed values stand.
        kSliceShort = 0,
        // A value below 0 or not finite: the computed values stand, and the file is reported.
        kSliceBad = -1,
    };
    // The six values in Slice order; out is written only for a good line. A part that is no
    // number counts as 0.
    static SliceLine ParseSliceLine(const std::string& line, float out[6]);
    // The computed values of one axis of a picture of size s: border, centre, border.
    static void DefaultSlice(int32_t s, float& border, float& centre);

protected:
    void CopyFrom(const engLayoutObject& source) override;
    bool OnInit() override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;
    bool OnLoadResources() override;
    bool OnUnloadResources() override;
    void OnAlphaChanged() override;

    // Sets up the slot's nine-slice values (nine-slice mode only).
    void SetupSlice(int slot);

    // The effect's emitter, when the catalogue has an effect of that name: started at the
    // widget's world position, stopped with fade steps, drawn.
    bool HasEffect() const { return m_effect != nullptr; }
    void StartEffect();
    void StopEffect(int32_t fadeSteps);
    void DrawEffect();

    struct ImageSlot
    {
        std::string name;
        engImage image;
        float slice[6] = {0, 0, 0, 0, 0, 0};
    };
    struct SoundSlot
    {
        std::string name;
        std::unique_ptr<engSound> sound;
    };

    std::vector<std::unique_ptr<ImageSlot>> m_images;
    std::vector<SoundSlot> m_sounds;
    // The state machine of buttons (0 normal, 1 hovered, 2 pressed or checked); unused here.
    int32_t m_buttonState = 0;
    std::string m_effectName;
    uint8_t m_flipX = 0;
    uint8_t m_flipY = 0;
    int32_t m_effectBefore = 0;
    uint8_t m_resize = 0;
    int32_t m_resizeType = kRepeat;
    // Set by classes whose mode is fixed: "resize" is neither read nor written then.
    uint8_t m_resizeLocked = 0;
    std::unique_ptr<engParticleEmitterRef> m_effect;
    int32_t m_borders = kAllBorders;
    std::vector<engQuad> m_localQuads;
    std::vector<engQuad> m_worldQuads;
};
