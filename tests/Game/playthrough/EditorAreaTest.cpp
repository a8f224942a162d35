// The world editor's area in a generated world: the real program started with "-editor" in a
// working folder with a mod of its own ("painted") opens that mod for editing, makes a new area in
// the rooms editor, paints three strokes and a fourth that Ctrl+Z takes back, marks the area
// required in its placement settings and saves it into the mod's levels folder. A second run, the
// game with the mod switched on, makes a new world of a fixed seed, and the painted cells stand
// in it as painted, the undone stroke's cells empty.
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "framework/engBaseObject.h"
#include "tests/Game/playthrough/ModFolderRun.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace editorarea
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 3131;
constexpr const char* kArea = "painted_hall.map";
// The painted pattern, row by row from its top: "G" granite, "I" ice, "." an empty cell (the
// undone stroke's row), left to right from the area's column 2.
const char* const kPattern[] = {"GIGIGI", "......", "GGGGGG"};
constexpr int32_t kLeft = 2;
constexpr int32_t kTop = 3;
constexpr int32_t kColumns = 6;
constexpr int32_t kRows = 3;

// The world editor as the program runs it: each step of the script on a frame of its own.
class EditorApp : public QuarrymootApp
{
public:
    std::vector<std::string> lines;

    void Update(float dt) override
    {
        QuarrymootApp::Update(dt);
        WorldEditor* editor = GetWorldEditor();
        if (m_done || !editor || !editor->world)
            return;
        if (++m_frames < 5)
            return;
        Step(*editor);
    }

private:
    void Step(WorldEditor& editor)
    {
        switch (m_step++)
        {
        case 0:
            // "Mods" > the installed mod, then the rooms editor and "File" > "New..." of 14 x 10.
            editor.SelectMod("painted");
            editor.screen = WorldEditor::kRoomsScreen;
            editor.NewWorld(14, 10);
            break;
        case 1:
        {
            World& world = *editor.world;
            world.SetCameraOffset(0.0f, 0.0f);
            world.UpdateView();
            editor.brushLayer = WorldEditor::kFrontLayer;
            const auto stroke = [&](const char* block, std::vector<CellPos> cells) {
                editor.brushBlock = world.FindBlockTypeByName(HashString(block));
                lines.push_back(std::string("brush ") + block + "=" + std::to_string(editor.brushBlock != nullptr));
                bool first = true;
                vec2i at;
                for (const CellPos& cell : cells)
                {
                    const float size = static_cast<float>(world.GetCellSize());
                    const vec2f screen = world.WorldToScreen(
                        vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size));
                    at = vec2i(static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y));
                    editor.OnPointer(first ? Tarnex::kPointerLeftDown : Tarnex::kPointerDrag, at.x, at.y);
                    first = false;
                }
                editor.OnPointer(Tarnex::kPointerLeftUp, at.x, at.y);
            };
            const auto row = [](int32_t y, int32_t from, int32_t step) {
                std::vector<CellPos> cells;
                for (int32_t x = kLeft + from; x < kLeft + kColumns; x += step)
                    cells.push_back(CellPos{x, y});
                return cells;
            };
            stroke("granite", row(kTop, 0, 2));
            stroke("ice", row(kTop, 1, 2));
            stroke("granite", row(kTop + 2, 0, 1));
            stroke("sand", row(kTop + 1, 0, 1));
            lines.push_back("painted " + Rows(world));
            // Ctrl+Z through the program's keys.
            OnKey(static_cast<int32_t>(WorldEditor::kKeyLeftCtrl), true);
            OnKey(static_cast<int32_t>(WorldEditor::kKeyZ), true);
            OnKey(static_cast<int32_t>(WorldEditor::kKeyZ), false);
            OnKey(static_cast<int32_t>(WorldEditor::kKeyLeftCtrl), false);
            lines.push_back("undone " + Rows(world));
            break;
        }
        case 2:
        {
            // The placement settings of the "Properties" window: required, anywhere in depth.
            WorldVariables& variables = editor.world->GetVariables();
            variables.Set(HashString("required"), SimpleVariant(true));
            variables.Set(HashString("height_range"), SimpleVariant(vec2f(5.0f, 95.0f)));
            lines.push_back("saved=" + std::to_string(editor.SaveArea(kArea)));
            m_done = true;
            if (IEngine* engine = engGetEngine())
                engine->RequestShutdown();
            break;
        }
        default: break;
        }
    }

    // The pattern's cells of the edited world, as kPattern writes them.
    static std::string Rows(const World& world)
    {
        std::string text;
        for (int32_t y = kTop; y < kTop + kRows; ++y)
        {
            if (y > kTop)
                text += '/';
            for (int32_t x = kLeft; x < kLeft + kColumns; ++x)
                text += Letter(world, x, y);
        }
        return text;
    }

public:
    static char Letter(const World& world, int32_t x, int32_t y)
    {
        const BlockType* block = world.GetFrontBlock(x, y);
        if (!block)
            return world.GetFrontBlockIndex(x, y) < 0 ? '.' : '?';
        const std::string name = block->name.Text().c_str();
        return name == "granite" ? 'G' : name == "ice" ? 'I' : name == "sand" ? 'S' : '?';
    }

private:
    int m_frames = 0;
    int m_step = 0;
    bool m_done = false;
};

// The game with the mod on: a new world, where the area's pattern is looked for.
class GameApp : public playsupport::SeededApp
{
public:
    GameApp() : SeededApp(kSeed) {}

private:
    void Play(Game&) override
    {
        const World& world = *CurrentWorld;
        int found = 0;
        for (int32_t y = 0; y + kRows <= world.GetHeight(); ++y)
            for (int32_t x = 0; x + kColumns <= world.GetWidth(); ++x)
                if (Matches(world, x, y))
                {
                    ++found;
                    lines.push_back("area at " + std::to_string(x) + "," + std::to_string(y) + " below the horizon " +
                                    std::to_string(y > world.GetHorizonRow()));
                }
        lines.push_back("found " + std::to_string(found));
        End("looked");
    }
    static bool Matches(const World& world, int32_t x, int32_t y)
    {
        for (int32_t row = 0; row < kRows; ++row)
            for (int32_t column = 0; column < kColumns; ++column)
                if (EditorApp::Letter(world, x + column, y + row) != kPattern[row][column])
                    return false;
        return true;
    }
};

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(EditorAreaTest, AnAreaPaintedAndSavedInTheWorldEditorIsPlacedInANewWorld)
{
    testsupport::TempDir dir;
    const fs::path home = fs::path(dir.Path()) / "home";
    const fs::path work = fs::path(dir.Path()) / "work";
    modrun::MakeWorkingFolder(work);
    fs::create_directories(work / "mods/painted/data");
    std::ofstream(work / "mods/painted/data/voduv_resources.xml") << "<resources/>";
    modrun::EnableMods(work, {"painted"});

    const std::vector<std::string> edited =
        modrun::RunApp(home, work, "editor", [] { return std::make_unique<EditorApp>(); }, {"-editor"});
    const std::string trace = playsupport::Joined(edited);
    for (const char* block : {"granite", "ice", "sand"})
        EXPECT_TRUE(Has(edited, std::string("brush ") + block + "=1")) << trace;
    EXPECT_TRUE(Has(edited, "painted GIGIGI/SSSSSS/GGGGGG")) << trace;
    EXPECT_TRUE(Has(edited, "undone GIGIGI/....../GGGGGG")) << "Ctrl+Z took back the last stroke" << trace;
    EXPECT_TRUE(Has(edited, "saved=1")) << trace;
    ASSERT_TRUE(fs::is_regular_file(work / "mods/painted/levels" / kArea)) << trace;

    const std::vector<std::string> played =
        modrun::RunApp(home, work, "game", [] { return std::make_unique<GameApp>(); });
    const std::string again = playsupport::Joined(played);
    EXPECT_TRUE(Has(played, "found 1")) << "the area stands once in the new world" << again;
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](const std::string& line) {
        return line.rfind("area at ", 0) == 0 && line.ends_with("below the horizon 1");
    })) << again;
    EXPECT_TRUE(Has(played, "looked")) << again;
}
} // namespace editorarea
