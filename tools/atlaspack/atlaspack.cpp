// Packs the pictures a pack list names into atlas pages and writes the pages and their atlas
// description into a folder:
//   atlaspack CONTENT_FOLDER PACK_LIST OUT_FOLDER NAME
// gives OUT_FOLDER/NAME.xml and OUT_FOLDER/NAME0.png, NAME1.png, ... (pages of an earlier run that
// are no longer made are removed). The same pictures always give the same bytes.
#include "tools/atlaspack/AtlasPacker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

bool WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file.flush());
}

// NAME followed by a page number and ".png".
bool IsPageOf(const std::string& file, const std::string& name)
{
    if (file.size() <= name.size() + 4 || file.compare(0, name.size(), name) != 0 || !file.ends_with(".png"))
        return false;
    for (size_t i = name.size(); i + 4 < file.size(); ++i)
        if (file[i] < '0' || file[i] > '9')
            return false;
    return true;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "atlaspack: %s\n", message.c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s CONTENT_FOLDER PACK_LIST OUT_FOLDER NAME\n", argv[0]);
        return 2;
    }
    const std::string content = argv[1], listPath = argv[2], name = argv[4];
    const fs::path out = argv[3];
    const fs::path description = out / (name + ".xml");
    std::error_code ec;
    fs::create_directories(out, ec);
    // A failed run leaves no description behind, so the build runs the packer again.
    fs::remove(description, ec);
    for (const fs::directory_entry& file : fs::directory_iterator(out, ec))
        if (IsPageOf(file.path().filename().string(), name))
            fs::remove(file.path(), ec);

    std::ifstream listFile(listPath, std::ios::binary);
    if (!listFile)
        return Fail("can't read the pack list " + listPath);
    const std::string listText((std::istreambuf_iterator<char>(listFile)), std::istreambuf_iterator<char>());
    std::string error;
    std::vector<std::string> paths;
    if (!atlaspack::ReadPackList(content, listText, paths, error))
        return Fail(listPath + ": " + error);
    std::vector<atlaspack::Picture> pictures(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        if (!atlaspack::LoadPicture(content, paths[i], pictures[i], error))
            return Fail(error);
    atlaspack::Atlas atlas;
    if (!atlaspack::Pack(pictures, atlaspack::kMaxPageSize, atlas, error))
        return Fail(error);
    for (size_t page = 0; page < atlas.pages.size(); ++page)
    {
        const std::string bytes = atlaspack::EncodePage(atlas.pages[page]);
        const fs::path path = out / atlaspack::PageFileName(name, int(page));
        if (bytes.empty() || !WriteFile(path, bytes))
            return Fail("can't write " + path.string());
    }
    if (!WriteFile(description, atlaspack::DescribeAtlas(atlas, name)))
    {
        fs::remove(description, ec);
        return Fail("can't write " + description.string());
    }
    return 0;
}
