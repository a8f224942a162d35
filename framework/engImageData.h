// A picture in main memory held by the engine (loaded from a file, or made empty at a size) whose
// 32-bit pixels (alpha, red, green, blue from the top byte down, rows from the top) can be read,
// filled, written and saved.
#pragma once

#include "core/Color4i.h"
#include "core/Vec2.h"
#include "framework/engObject.h"

#include <cstdint>
#include <string>

class engImageData : public engObject
{
public:
    // The name is UTF-8.
    explicit engImageData(const std::string& name);
    explicit engImageData(const std::u16string& name);
    engImageData(int32_t width, int32_t height);
    ~engImageData() override;
    engImageData(const engImageData&) = delete;
    engImageData& operator=(const engImageData&) = delete;

    // Loaded when the engine gave a handle; the size is read back then.
    void Init() override;
    void Release() override;

    // Opens pixel access; null when not loaded or the engine gives no pixels. Each successful
    // call must be matched by UnlockPixels.
    uint32_t* LockPixels();
    void UnlockPixels();
    // Every pixel becomes the colour; false when not loaded or the pixels cannot be opened.
    bool Fill(const Color4i& colour);
    // Zeros outside the picture or when the pixels cannot be read.
    Color4i GetPixel(const vec2i& point);
    vec2i GetSize() const { return {m_width, m_height}; }
    int32_t GetHandle() const { return m_handle; }
    const std::u16string& GetName() const { return m_name; }
    // 1 when the picture was handed to the engine's writer and the file exists afterwards; the
    // engine itself does not report the result of its write. 0 when not loaded.
    int32_t SaveToFile(const std::u16string& path);

    // The pixel word of a colour, each channel clamped to 0..255.
    static uint32_t Pack(const Color4i& colour);

private:
    std::u16string m_name;
    int32_t m_handle = -1;
    int32_t m_width = 0, m_height = 0;
    uint32_t* m_pixels = nullptr;
    int32_t m_lockCount = 0;
};
