// Writes the pictures of the default data and their descriptions under a content folder:
//   picturegen content
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "tools/picturegen/AllPictures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Exit status is 2 for a wrong argument count, 1 if at least one write failed, otherwise 0; a
// failed write is counted and the loop goes on to the next output.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s CONTENT_FOLDER\n", argv[0]);
        return 2;
    }
    int failures = 0;
    std::vector<picturegen::Output> outputs = picturegen::AllOutputs();
    for (const picturegen::Output& out : outputs)
    {
        const std::filesystem::path path = std::filesystem::path(argv[1]) / out.path;
        // Neither the PNG writer nor ofstream creates folders, so the parent must exist first; one
        // that already exists is fine.
        std::filesystem::create_directories(path.parent_path());
        bool written = false;
        // Pixels are tightly packed RGBA, so a row's stride is width * 4 bytes: 240 for a 60-pixel
        // picture.
        if (out.IsPicture())
            written = stbi_write_png(path.c_str(), out.picture.width, out.picture.height, 4, out.picture.rgba.data(),
                                     out.picture.width * 4) != 0;
        else
        {
            std::ofstream file(path, std::ios::binary);
            file << out.text;
            // Flushing before the test brings out errors still held in the buffer; a failed open
            // also ends up false here.
            written = bool(file.flush());
        }
        if (!written)
        {
            std::fprintf(stderr, "can't write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
