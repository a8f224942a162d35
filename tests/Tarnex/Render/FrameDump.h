// With QM_FRAME_DIR set, frames that tests read back are also written there as PNG files to look
// at, named after the running test and numbered within it.
#pragma once

#include "Tarnex/src/IO/POSIX/POSIXFileStream.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace pixeltest
{
inline void DumpFrameIfAsked(Tarnex::SDLRenderSystem& render, const std::shared_ptr<Tarnex::ITextureData>& frame,
                             int& counter)
{
    const char* dir = std::getenv("QM_FRAME_DIR");
    if (!dir || !frame)
        return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(dir) + "/" + info->test_suite_name() + "." + info->name() + "." +
                             std::to_string(++counter) + ".png";
    if (std::FILE* file = std::fopen(name.c_str(), "wb"))
        render.SaveTo(frame, std::make_shared<Tarnex::POSIXFileStream>(file, Tarnex::kStreamWrite, name));
}
} // namespace pixeltest
