// Bakes the game's default fonts into a content folder:
//   fontbaker CONTENT_FOLDER [FONT_FOLDER]
// FONT_FOLDER defaults to Debian's DejaVu folder (package fonts-dejavu-core).
#include "tools/fontbaker/FontBaker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Bakes every font in memory first and writes only after BakeAll succeeds, so a font that can't be
// read or doesn't fit the format leaves the content folder untouched. The exit code is 2 for wrong
// arguments and 1 for a failed bake or write.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s CONTENT_FOLDER [FONT_FOLDER]\n", argv[0]);
        return 2;
    }
    std::vector<fontbaker::Output> outputs;
    std::string error;
    if (!fontbaker::BakeAll(argc == 3 ? argv[2] : fontbaker::kSystemFontFolder, outputs, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int failures = 0;
    for (const fontbaker::Output& out : outputs)
    {
        const std::filesystem::path path = std::filesystem::path(argv[1]) / out.path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        file.write(out.bytes.data(), static_cast<std::streamsize>(out.bytes.size()));
        // Flushing brings out errors still hidden in the buffer; a file that failed to open ends
        // here too, and the loop goes on.
        if (!file.flush())
        {
            std::fprintf(stderr, "can't write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
