// Fuzz target: a picture file through the render system's import (PNG, JPEG or TGA decoded into
// BGRA8 texture data, plain and as an alpha mask), as LoadData runs it once the file is read.
#include "Tarnex/src/Render/SDL/PictureCodec.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A renderer whose largest texture is 4096 pixels wide, as many are; at the largest sizes a
    // picture costs gigabytes by right, which says nothing about the decoders.
    constexpr int kMaxTextureSide = 4096;
    std::string error;
    for (bool alphaMask : {false, true})
        Tarnex::PictureCodec::ImportBgra8(data, size, kMaxTextureSide, alphaMask, error);
    return 0;
}
