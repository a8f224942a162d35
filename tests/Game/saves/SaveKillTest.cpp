// Saves that survive a kill at any moment: child processes save a 200 x 200 world and an XML
// document over and over through the engine's own file layer and are killed with SIGKILL at
// random moments; after each kill a fresh process loads the file as the game does and must find
// the old or the new content, whole, and a whole backup beside it. Each trial starts from what
// the previous one left.
#include "Source/Game/world/World.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdlib.h>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int32_t kWorldSize = 200;
constexpr int kEntries = 2000;
// Bounded so that each test takes some 10 s under the sanitizers on a quiet machine.
constexpr int kWorldTrials = 25;
constexpr int kDocumentTrials = 30;

// Version A has tag 1, version B tag 2; every cell (entry) carries the tag and a value of its own.
void FillWorld(World& world, int16_t tag)
{
    world.Create(kWorldSize, kWorldSize);
    for (int32_t y = 0; y < kWorldSize; ++y)
        for (int32_t x = 0; x < kWorldSize; ++x)
        {
            WorldCell* cell = world.GetCell(x, y);
            cell->instanceStateA = tag;
            cell->instanceStateB = static_cast<int16_t>((x * 7 + y * 13) % 1000);
        }
}

// The tag when the world is whole and one version throughout, else 0.
int WorldTag(World& world)
{
    if (world.GetWidth() != kWorldSize || world.GetHeight() != kWorldSize)
        return 0;
    const int16_t tag = world.GetCell(0, 0)->instanceStateA;
    for (int32_t y = 0; y < kWorldSize; ++y)
        for (int32_t x = 0; x < kWorldSize; ++x)
        {
            const WorldCell* cell = world.GetCell(x, y);
            if (cell->instanceStateA != tag || cell->instanceStateB != (x * 7 + y * 13) % 1000)
                return 0;
        }
    return tag == 1 || tag == 2 ? tag : 0;
}

void FillDocument(engXml& xml, int tag)
{
    engXmlNode root = xml.AddDeclaration("save");
    root.SetAttributeInt("tag", tag);
    for (int i = 0; i < kEntries; ++i)
    {
        engXmlNode entry = root.AddChild("entry");
        entry.SetAttributeInt("i", i);
        entry.SetAttributeInt("value", tag * 100000 + i);
    }
}

int DocumentTag(engXml& xml)
{
    engXmlNode root = xml.GetRoot();
    int tag = 0, count = 0;
    if (!root.IsValid() || !root.GetAttributeInt("tag", tag) || (tag != 1 && tag != 2))
        return 0;
    for (engXmlNode entry = root.GetChild("entry"); entry.IsValid(); entry = entry.GetNext(), ++count)
    {
        int i = -1, value = -1;
        if (!entry.GetAttributeInt("i", i) || !entry.GetAttributeInt("value", value) || i != count ||
            value != tag * 100000 + i)
            return 0;
    }
    return count == kEntries ? tag : 0;
}

// A fresh folder in memory where the system has one (/dev/shm), else in the temporary folder: a
// kill leaves the same files either way, and the trials spend their time in the saves' own steps
// rather than in waits for the disk.
class TrialFolder
{
public:
    TrialFolder()
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string name = (base / "qmkill-XXXXXX").string();
        if (mkdtemp(name.data()))
            m_path = name;
    }
    ~TrialFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TrialFolder(const TrialFolder&) = delete;
    TrialFolder& operator=(const TrialFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Forks a process that runs body with an engine of its own, in the given working folder, and
// ends with body's result.
pid_t StartChild(const std::string& folder, const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    int code = 100;
    if (chdir(folder.c_str()) == 0)
    {
        FileLayerEngine engine;
        engSetEngine(&engine);
        code = body();
    }
    // No exit handlers: the child shares the test program's.
    _exit(code);
}

int WaitFor(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// What a fresh reader found: the tag of the file as the game loads it, whether it took the backup
// to get there, and the tag of the backup (-1 when there is none).
struct Found
{
    int tag = 0;
    bool tookBackup = false;
    int backupTag = -1;
};

// One kind of save under test: how a saving child writes each version (both made once, before
// the children start) and how a reader loads.
struct SaveKind
{
    const char* name;                            // the saved file
    std::function<void(int)> save;               // saves the version of a tag
    std::function<int(const std::string&)> load; // the tag of a file, 0 when not loadable
};

Found Read(const std::string& folder, const SaveKind& kind)
{
    const int code = WaitFor(StartChild(folder, [&] {
        testsupport::CoreLogCapture log;
        const int tag = kind.load(kind.name);
        bool tookBackup = false;
        for (const std::string& line : log.lines)
            tookBackup = tookBackup || line.find("loading its backup") != std::string::npos;
        const std::string backup = std::string(kind.name) + ".bak";
        const int backupTag = std::filesystem::exists(backup) ? kind.load(backup) : 3;
        return tag | (tookBackup ? 4 : 0) | (backupTag << 3);
    }));
    Found found;
    if (code < 0 || code >= 100)
        return found;
    found.tag = code & 3;
    found.tookBackup = (code & 4) != 0;
    found.backupTag = (code >> 3) == 3 ? -1 : code >> 3;
    return found;
}

// Saves both versions once and answers the longer save's time in microseconds (0 on failure).
int64_t TimeOneSaveOfEach(const std::string& folder, const SaveKind& kind)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 0;
    const pid_t pid = StartChild(folder, [&] {
        int64_t longest = 0;
        for (int tag : {1, 2})
        {
            const auto start = std::chrono::steady_clock::now();
            kind.save(tag);
            const auto took = std::chrono::steady_clock::now() - start;
            longest = std::max<int64_t>(longest, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
        }
        return write(pipeFds[1], &longest, sizeof longest) == sizeof longest ? 0 : 1;
    });
    close(pipeFds[1]);
    int64_t longest = 0;
    if (read(pipeFds[0], &longest, sizeof longest) != sizeof longest)
        longest = 0;
    close(pipeFds[0]);
    return WaitFor(pid) == 0 ? longest : 0;
}

struct Tally
{
    int trials = 0, loadedA = 0, loadedB = 0, tempLeft = 0, backups = 0;
    int64_t saveMicroseconds = 0;
};

// Trials: a child saves A, B, A, B ... until it is killed at a random moment within a few saves
// of starting; then a fresh reader looks.
Tally KillDuringSaves(const std::string& folder, const SaveKind& kind, int trials, uint32_t seed)
{
    Tally tally;
    const int64_t saveTime = TimeOneSaveOfEach(folder, kind);
    EXPECT_GT(saveTime, 0) << kind.name << ": the first saves failed";
    if (saveTime <= 0)
        return tally;
    tally.saveMicroseconds = saveTime;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> delay(0, 2 * saveTime);
    for (int trial = 0; trial < trials; ++trial)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            break;
        const pid_t pid = StartChild(folder, [&] {
            const char ready = 1;
            if (write(pipeFds[1], &ready, 1) != 1)
                return 1;
            // Trials begin with either version, so that the file changes in the first save too.
            for (int i = trial;; ++i)
                kind.save(1 + i % 2);
        });
        close(pipeFds[1]);
        char ready = 0;
        const bool started = read(pipeFds[0], &ready, 1) == 1;
        close(pipeFds[0]);
        if (started)
            usleep(static_cast<useconds_t>(delay(random)));
        kill(pid, SIGKILL);
        EXPECT_EQ(WaitFor(pid), 200 + SIGKILL) << kind.name << " trial " << trial;

        const Found found = Read(folder, kind);
        ++tally.trials;
        tally.loadedA += found.tag == 1;
        tally.loadedB += found.tag == 2;
        tally.tempLeft += std::filesystem::exists(folder + "/" + kind.name + ".tmp");
        tally.backups += found.backupTag > 0;
        EXPECT_TRUE(found.tag == 1 || found.tag == 2) << kind.name << " trial " << trial << ": nothing loadable";
        EXPECT_FALSE(found.tookBackup) << kind.name << " trial " << trial << ": the file itself was damaged";
        // Both versions were saved before the first trial, so a backup is there at every moment.
        EXPECT_TRUE(found.backupTag == 1 || found.backupTag == 2)
            << kind.name << " trial " << trial
            << (found.backupTag == -1 ? ": the backup is missing" : ": the backup is damaged");
        if (::testing::Test::HasFailure())
            break;
    }
    return tally;
}

// Runs the trials in a fresh folder and reports their counts; both versions must have been found.
void RunTrials(const char* what, const SaveKind& kind, int trials, uint32_t seed)
{
    TrialFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const Tally tally = KillDuringSaves(folder.Path(), kind, trials, seed);
    ::testing::Test::RecordProperty(std::string(what) + "_trials", tally.trials);
    std::printf("%s: one save %lld us; %d trials: A loaded %d, B loaded %d, killed mid-write (a .tmp left) %d, "
                "backup kept %d\n",
                what, static_cast<long long>(tally.saveMicroseconds), tally.trials, tally.loadedA, tally.loadedB,
                tally.tempLeft, tally.backups);
    EXPECT_EQ(tally.trials, trials);
    EXPECT_GT(tally.loadedA, 0);
    EXPECT_GT(tally.loadedB, 0);
}
} // namespace

TEST(WorldSaveKill, AWorldFileKilledMidSaveLoadsTheOldOrTheNewWorld)
{
    std::array<World, 2> worlds;
    FillWorld(worlds[0], 1);
    FillWorld(worlds[1], 2);
    auto save = [&worlds](int tag) { worlds[static_cast<size_t>(tag - 1)].SaveToFile("world.sav"); };
    auto load = [](const std::string& path) {
        World world;
        return world.LoadFromFile(path, nullptr) ? WorldTag(world) : 0;
    };
    RunTrials("world", SaveKind{"world.sav", save, load}, kWorldTrials, 42);
}

TEST(XmlSaveKill, AnXmlDocumentKilledMidSaveLoadsTheOldOrTheNewDocument)
{
    engXml documents[2];
    for (int tag : {1, 2})
        FillDocument(documents[tag - 1], tag);
    RunTrials("xml",
              SaveKind{"settings.xml", [&](int tag) { documents[tag - 1].SaveFile(std::string("settings.xml")); },
                       [](const std::string& path) {
                           engXml xml;
                           return xml.LoadFile(path) ? DocumentTag(xml) : 0;
                       }},
              kDocumentTrials, 7);
}
