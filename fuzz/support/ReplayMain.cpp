// The main of a fuzz program in the test build: feeds every file named on the command line (or
// found beneath a named folder) to the target once, in name order, so that the seed corpus and
// the reproducers of past crashes are checked by every test run. Missing folders are skipped;
// finding no input at all is a failure, so a target cannot lose its corpus unnoticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path path(argv[i]);
        std::error_code error;
        if (fs::is_regular_file(path, error))
        {
            inputs.push_back(path);
            continue;
        }
        if (!fs::is_directory(path, error))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error))
            if (entry.is_regular_file(error))
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty())
    {
        std::fprintf(stderr, "replay: no input files found\n");
        return 1;
    }

    for (const fs::path& path : inputs)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
        // A heap copy of exactly the file's size (never null, as libFuzzer gives it), so a read
        // past the end is caught by the sanitizer.
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::fprintf(stderr, "replay: %zu inputs done\n", inputs.size());
    return 0;
}
