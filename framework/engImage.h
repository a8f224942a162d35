// The framework's image resource: a named picture, or a picture made from image data in main
// memory, that becomes an engine image on first use and is drawn with one engine call per draw.
#pragma once

#include "core/Vec2.h"
#include "framework/engFileResource.h"
#include "framework/engRect.h"

#include <cstdint>
#include <string>

class engImageManager;
class engMatrix;
class engQuad;
class engTransform;

// Flip words: bit 1 mirrors horizontally, bit 2 vertically. Angles are degrees. Every drawing
// operation precaches first and answers false, drawing nothing, when that fails.
class engImage : public engFileResource
{
public:
    engImage() = default;
    ~engImage() override;
    engImage(const engImage&) = delete;
    engImage& operator=(const engImage&) = delete;

    // Finds the picture (see engImage.cpp) and sets the loaded flag; the name is kept as given.
    void Init() override;
    void Release() override;
    // Creates the engine image; true when it exists afterwards.
    bool Precache() override;
    // Releases only the engine image.
    void Unload() override;

    // Makes the image from an engine image-data handle, holding one reference to the data.
    virtual void SetImageData(int32_t imageData);
    // Uploads the image data again into the existing engine image.
    virtual void UpdateFromImageData();

    // The top-left corner at the point, at the picture's pixel size.
    virtual bool Draw(const vec2f& point, int32_t flip);
    virtual bool Draw(const vec2i& point, int32_t flip);
    virtual bool Draw(float x, float y, int32_t flip);
    virtual bool Draw(int32_t x, int32_t y, int32_t flip);
    // The forms below centre the picture on the point shifted by origin (the offset of the
    // picture's centre in unscaled pixels; (0, 0) where there is none), and scale and rotate it
    // about the point.
    virtual bool DrawRotated(const vec2f& point, float angle, int32_t flip);
    virtual bool DrawRotated(float x, float y, float angle, int32_t flip);
    virtual bool DrawEx(const vec2f& point, float angle, const vec2f& scale, const vec2f& origin, int32_t flip);
    virtual bool DrawScaled(const vec2f& point, float angle, const vec2f& scale, int32_t flip);
    virtual bool DrawEx(float x, float y, float angle, const vec2f& scale, const vec2f& origin, int32_t flip);
    virtual bool DrawScaled(float x, float y, float angle, const vec2f& scale, int32_t flip);
    // A source rectangle of the picture, its top-left corner at the point.
    virtual bool DrawRect(const vec2f& point, const engRecti& rect, int32_t flip);
    virtual bool DrawRect(const vec2i& point, const engRecti& rect, int32_t flip);
    virtual bool DrawRect(float x, float y, const engRecti& rect, int32_t flip);
    virtual bool DrawRect(int32_t x, int32_t y, const engRecti& rect, int32_t flip);
    virtual bool DrawRectRotated(const vec2f& point, float angle, const engRecti& rect, int32_t flip);
    virtual bool DrawRectRotated(float x, float y, float angle, const engRecti& rect, int32_t flip);
    virtual bool DrawRectEx(const vec2f& point, float angle, const vec2f& scale, const vec2f& origin,
                            const engRecti& rect, int32_t flip);
    virtual bool DrawRectScaled(const vec2f& point, float angle, const vec2f& scale, const engRecti& rect,
                                int32_t flip);
    virtual bool DrawRectEx(float x, float y, float angle, const vec2f& scale, const vec2f& origin,
                            const engRecti& rect, int32_t flip);
    virtual bool DrawRectScaled(float x, float y, float angle, const vec2f& scale, const engRecti& rect, int32_t flip);
    // At the transform's position, angle and scale.
    virtual bool DrawTransform(const engTransform& transform, int32_t flip);
    // Fills the quad with the picture's corners around centre, each mapped by the matrix, and the
    // current engine handle (-1 while not precached: this does not precache).
    virtual void BuildQuad(const engMatrix& matrix, const vec2f& centre, engQuad& quad, int32_t flip);

    // What BuildQuad cuts its quad from: the size in pixels, the texture corners and the engine
    // handle it writes.
    struct QuadSource
    {
        float w = 0, h = 0, uL = 0, vT = 0, uR = 1, vB = 1;
        int32_t handle = -1;
    };
    // The source of BuildQuad's quad; false where BuildQuad writes nothing. Does not precache.
    virtual bool GetQuadSource(QuadSource& source);
    // The corners BuildQuad gives a quad cut from source, as the engine's corner arrays (the
    // corners in the quad's order), so that a caller can hand them to the engine without a quad.
    static void FillCorners(const engMatrix& matrix, const vec2f& centre, const QuadSource& source, int32_t flip,
                            float xs[4], float ys[4], float us[4], float vs[4]);

    vec2i GetSize() const { return {m_width, m_height}; }
    // Precaches, then the engine handle (-1 when creation failed). Images with smaller versions
    // of themselves answer the version that fits the view.
    virtual int32_t GetHandle();
    int32_t GetImageData() const { return m_imageData; }
    bool IsManaged() const { return m_managed != 0; }
    engImageManager* GetManager() const { return m_manager; }

protected:
    // Set and cleared together by the manager that lists the image.
    friend class engImageManager;

    // The picture's corners around centre with the given texture corners, mapped by the matrix.
    static void FillQuad(const engMatrix& matrix, const vec2f& centre, float w, float h, float uL, float vT, float uR,
                         float vB, int32_t flip, int32_t handle, engQuad& quad);

    int32_t m_handle = -1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_createFlags = 0;
    int32_t m_managed = 0;
    engImageManager* m_manager = nullptr;
    int32_t m_imageData = -1;
};
