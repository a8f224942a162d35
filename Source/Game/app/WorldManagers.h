// The managers that belong to one world, written down once: which start makes each and when, which
// a ready world makes anew, which are reset with a new colony, the section each writes to and reads
// from the world file, and when each is let go (at shut-down, or with the game's data). Every
// operation walks the one table in its own order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IByteStream;

namespace WorldManagers
{
// The ways a world comes to be; each makes its managers in its own order.
enum class Start : uint8_t
{
    kNewGame,
    kLobbyGame,
    kNetworkWorld,
    kLoadedWorld,
};
constexpr size_t kStartCount = 4;

// When a start makes a manager: before the world is generated or read (a loaded world makes all of
// its managers then), after the world exists, or at the quests' point (in a new game after the
// starting stock, since the world's set-up queues the quests' start on the manager then current).
enum class Stage : uint8_t
{
    kNone,
    kWorld,
    kPlay,
    kQuests,
};

// When a manager is let go: at the program's end before the game objects are deleted, before the
// game goes, or after it; or when the game's data is read again (a mod changed it), with the other
// holders of data read from files.
enum class Release : uint8_t
{
    kNone,
    kBeforeObjects,
    kBeforeGame,
    kAfterGame,
    kGameData,
};

// Makes the managers of the start's stage, each replacing the previous world's instance, in the
// start's order: later ones may read earlier ones when they are built.
void Make(Start start, Stage stage);
// Makes the managers that a world gets anew when it is ready (a generated world, however it was
// started); the world's ready pass calls it first (world/WorldReadyHooks.h).
void MakeAtWorldReady();
// Resets the managers that keep the colony's progress for a new colony (or a slot that failed).
void ResetForNewColony();
// Writes every manager's section in the world file's order. Every section is written even after
// one failed to write; false when any failed.
bool Save(IByteStream& stream);
// Reads the sections in the same order; a section newer than the file's version is not read.
// Stops at the first section that fails (the job manager's and the recipes' failures are logged).
bool Load(IByteStream& stream, int32_t version);
// Lets the stage's managers go.
void ReleaseAt(Release stage);

// The names of the managers each operation walks, in its order.
std::vector<std::string> MadeOrder(Start start, Stage stage);
std::vector<std::string> ReadyOrder();
std::vector<std::string> SectionOrder();
std::vector<std::string> ResetOrder();
std::vector<std::string> ReleaseOrder(Release stage);
} // namespace WorldManagers
