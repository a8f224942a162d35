// Fuzz target: continuing a saved slot as a whole. The input is a slot (fuzz/support/SavedSlot.h:
// the slot header "info", the profile and the world file); the game reads the profile, loads the
// slot, plays a few frames, saves it and loads it again. What the game saved must load again.
// fuzz-link: game
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/SavedSlot.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <unistd.h>

namespace
{
void Quiet(int, std::string_view) {}

// The engine double of the tests, which takes relative paths inside the run's folder: the working
// folder stays the fuzzer's, which writes its own files by relative paths.
class FolderEngine : public FakeAudioEngine
{
public:
    explicit FolderEngine(const std::filesystem::path& folder) : m_base(Utf8ToWideString(folder.string() + "/")) {}

    int OpenFile(const char16_t* path, int mode) override { return FakeAudioEngine::OpenFile(In(path), mode); }
    bool DeleteFile(const char16_t* path) override { return FakeAudioEngine::DeleteFile(In(path)); }
    bool FileCopy(const char16_t* from, const char16_t* to) override
    {
        const std::u16string source = In(from);
        return FakeAudioEngine::FileCopy(source.c_str(), In(to));
    }
    bool ReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override
    {
        const std::u16string from = In(temp), to = In(path);
        return FakeAudioEngine::ReplaceFile(from.c_str(), to.c_str(), backup && backup[0] ? In(backup) : backup);
    }
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override
    {
        return FakeAudioEngine::FindFileFirst(In(pattern), kind);
    }
    bool IsFileExist(const char16_t* path) override { return FakeAudioEngine::IsFileExist(In(path)); }
    bool MakeFolder(const char16_t* path) override { return FakeAudioEngine::MakeFolder(In(path)); }
    bool GetFileInfo(const char16_t* path, EngineFileInfo* info) override
    {
        return FakeAudioEngine::GetFileInfo(In(path), info);
    }

private:
    // The path inside the run's folder when it is relative; valid until the next call.
    const char16_t* In(const char16_t* path)
    {
        m_held = path && path[0] != u'/' ? m_base + path : std::u16string(path ? path : u"");
        return m_held.c_str();
    }

    std::u16string m_base;
    std::u16string m_held;
};

// The folder of the run, removed at exit.
std::filesystem::path s_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_folder, ignored);
}

Game* SlotGame()
{
    static Game* s_game = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm_saved_slot_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        s_folder = pattern;
        std::atexit(&RemoveFolder);
        auto* engine = new FolderEngine(s_folder);
        engine->SetClock(2026, 12, 15, 3, 0, 0);
        engSetEngine(engine);
        CoreServices::SetLog(&Quiet);
        savedslot::PrepareFolder(s_folder, *engine);
        return savedslot::PlayingGame();
    }();
    return s_game;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Game* game = SlotGame();
    savedslot::PutSlot(savedslot::Unpack(data, size));
    if (savedslot::Continue(*game, 3) == savedslot::Outcome::kLost)
        std::abort();
    return 0;
}
