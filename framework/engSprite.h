// A drawable resource that owns one image and draws it at a position with an angle, a scale, an
// origin offset, a flip word and its own colour (the tint).
#pragma once

#include "core/Vec2.h"
#include "framework/engAbstractResource.h"
#include "framework/engColoredItem.h"

#include <cstdint>
#include <string>

class engImage;
class engQuad;

class engSprite : public engAbstractResource, public engColoredItem
{
public:
    engSprite() = default;
    ~engSprite() override;
    engSprite(const engSprite&) = delete;
    engSprite& operator=(const engSprite&) = delete;

    // Does nothing: a sprite is loaded by attaching an image.
    void Init() override {}
    // Unloads, then releases and destroys the image.
    void Release() override;
    bool Precache() override;
    void Unload() override;

    // Releases and destroys the current image and takes ownership of image (or none).
    virtual void AttachImage(engImage* image);
    // Loads a new image from the path and attaches it; false, keeping the current image, when the
    // path is empty or the picture is not found.
    virtual bool SetImage(const std::u16string& path);
    virtual bool SetImage(const std::string& path);
    virtual void ClearImage() { AttachImage(nullptr); }
    // Sets the drawing colour to the sprite's colour (it stays set) and draws the image; nothing
    // unless precached.
    virtual void Draw();
    // Fills the quad with the image's corners around the origin, placed by position, angle and
    // scale; the quad carries no colour. Nothing unless precached.
    virtual void BuildQuad(engQuad& quad);
    // Queues the quad BuildQuad builds with the engine, in the current colour, as engDraw's
    // DrawQuad would, without building the quad record first; nothing where BuildQuad would
    // write no corners.
    void DrawQuad();
    // The per-frame hook; a plain sprite does nothing.
    virtual void Update(float dt) { (void)dt; }

    // The image's size when precached, else (0, 0).
    vec2i GetSize() const;
    engImage* GetImage() const { return m_image; }

    void SetPosition(const vec2f& position) { m_position = position; }
    void SetOrigin(float x, float y) { m_origin = vec2f(x, y); }
    void SetAngle(float degrees) { m_angle = degrees; }
    void SetScale(const vec2f& scale) { m_scale = scale; }
    void SetUniformScale(float scale) { m_scale = vec2f(scale, scale); }
    const vec2f& GetPosition() const { return m_position; }
    const vec2f& GetOrigin() const { return m_origin; }
    float GetAngle() const { return m_angle; }
    const vec2f& GetScale() const { return m_scale; }

    // Bit 1 mirrors horizontally, bit 2 vertically.
    int32_t flip = 0;

protected:
    vec2f m_position{0, 0};
    // The offset of the picture's centre from the position, in unscaled picture pixels.
    vec2f m_origin{0, 0};
    float m_angle = 0;
    vec2f m_scale{1, 1};
    engImage* m_image = nullptr;

private:
    // Takes the cosine and sine anew when the angle changed.
    void UpdateTrig();

    // The cosine and sine of the angle they were taken for, so that a sprite that does not turn
    // builds its quad without them.
    float m_trigAngle = 0, m_cosine = 1, m_sine = 0;
};
