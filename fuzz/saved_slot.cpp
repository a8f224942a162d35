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
        std::filesystem::current_path(s_folder);
        auto* engine = new FakeAudioEngine();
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
