// The world editor's main menu bar and its commands: the editors, editing the rooms, switching the
// open mod and its data package, opening a mod's files with the desktop's program, the popup of a
// new area; the mod and localisation windows are drawn by DrawModWindows
// (WorldEditorModWindows.cpp).
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/PathUtils.h"
#include "framework/engLog.h"
#include "framework/engXml.h"

#include <imgui.h>

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

// Draws the main menu bar and carries out its commands. A command that needs a popup or another
// window only records its name while the menus are drawn; the windows are opened and drawn after
// the bar has ended. Choosing a mod or a package changes the shared data sources first and reloads
// the item data afterwards, so that the records match the sources now current. Files handed to the
// desktop run as child processes, whose ids stay in one list until a later pass reaps them.
extern char** environ;

namespace
{
// The desktop programs started to open a mod's files, reaped without waiting.
std::vector<pid_t> s_openers;
} // namespace

// Starts the program and returns without waiting for it: true means only that it was started, not
// that the file was shown. The child's id goes to s_openers, where ReapDesktopOpeners collects it.
bool WorldEditor::OpenWithDesktop(const std::string& path)
{
    // The path goes to the program as one argument: never through a shell.
    std::string program = "xdg-open";
    std::string argument = path;
    // The spawn call takes writable char pointers, hence the two local strings; the null pointer
    // marks the end of the arguments.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // The "p" variant searches PATH for the program. Failure is told by a non-zero return value,
    // not through errno.
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    s_openers.push_back(child);
    return true;
}

void WorldEditor::ReapDesktopOpeners()
{
    // An ended child stays in the process table until it is waited for. WNOHANG makes each call
    // return at once, so this can run often without holding up the editor.
    s_openers.erase(std::remove_if(s_openers.begin(), s_openers.end(),
                                   [](pid_t child) {
                                       int status = 0;
                                       const pid_t done = waitpid(child, &status, WNOHANG);
                                       // waitpid gives the child's id when it has just been
                                       // reaped, 0 while it still runs and -1 on an error. ECHILD
                                       // means there is no such child left to wait for, so that
                                       // entry goes too; after another error the entry stays for
                                       // the next pass.
                                       return done == child || (done < 0 && errno == ECHILD);
                                   }),
                    s_openers.end());
}

std::string WorldEditor::ModFilePath(const std::string& file)
{
    const std::string folder(PathUtils::WithSlashUtf8(PathUtils::ProgramFolder()).c_str());
    // Nothing is put between the mod path and the file, so the mod path has to end with a slash:
    // "/opt/game/" + "mods/tower/" + "info.xml" gives "/opt/game/mods/tower/info.xml".
    return folder + ModSystem::GetModPath(String(GetOpenMod())).c_str() + file;
}

void WorldEditor::SelectMod(const std::string& name)
{
    std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    // An empty name stands for the game without a mod and leaves the enabled flags as they are.
    if (!name.empty())
    {
        // The registry's list only; the mod list file is not written.
        if (const int previous = ModSystem::FindMod(String(GetOpenMod())); previous >= 0 && !GetOpenMod().empty())
            mods[static_cast<size_t>(previous)].enabled = false;
        // Comes after the clearing above, so that choosing the mod already open still ends with
        // its flag set.
        if (const int chosen = ModSystem::FindMod(String(name)); chosen >= 0)
            mods[static_cast<size_t>(chosen)].enabled = true;
    }
    // The packages listed so far go before the name changes, and the reload follows both steps
    // because it has to work with the new mod.
    modSources.ClearPackages();
    SetOpenMod(name);
    ReloadItemData();
    // The technology-tree editor reads the trees of the mod now open.
    techTreeFiles.clear();
    techTrees.clear();
    if (!name.empty())
        ResetBrushCategories();
}

bool WorldEditor::NewPackage()
{
    PrepareSources();
    const size_t position = modSources.AddPackage();
    // The new package becomes the current one before the reload, so Current() below is that
    // package and the document is saved to the first of its paths. The result tells only whether
    // that save succeeded; the package stays in the list either way.
    modSources.SetCurrent(position);
    ReloadItemData();
    engXml document;
    document.AddDeclaration("root");
    return document.SaveFile(std::string(modSources.Current().paths[0].c_str()));
}

void WorldEditor::SelectPackage(size_t position)
{
    modSources.SetCurrent(position);
    ReloadItemData();
}

std::string WorldEditor::PackageLabel(const ModDataSources::Package& package)
{
    // A nameless package shows its number: index 2 without a name gives "2", and the menu title
    // becomes "Package (2)".
    return package.name.empty() ? std::to_string(package.index) : std::string(package.name.c_str());
}

void WorldEditor::DrawMainMenu()
{
    // Holds the command clicked in this frame and is empty otherwise. ImGui builds a popup's id
    // from the window and id stack at the call, so an OpenPopup inside a menu would not match the
    // BeginPopupModal after the bar.
    std::string pending;
    if (ImGui::BeginMainMenuBar())
    {
        // At most one of the two "File" menus is submitted, because screen has a single value; the
        // technology-tree screen gets neither.
        if (screen == kItemsScreen && ImGui::BeginMenu("File"))
        {
            // The shortcut texts of menu items are display only: ImGui does not act on them, so
            // the keys need their own handling.
            if (ImGui::MenuItem("Save", "Ctrl+S", false, resourcesChanged))
                SaveItems();
            // Unsaved changes are dropped with the records.
            if (ImGui::MenuItem("Load", "Ctrl+O"))
                ReloadItemData();
            ImGui::EndMenu();
        }
        if (screen == kRoomsScreen && ImGui::BeginMenu("File"))
        {
            if (ImGui::MenuItem("New..."))
                pending = "new";
            if (ImGui::MenuItem("Open...", "Ctrl+O"))
                pending = "open";
            ImGui::EndMenu();
        }
        if (screen == kRoomsScreen && ImGui::BeginMenu("Edit"))
        {
            if (ImGui::MenuItem("Undo", "CTRL+Z", false, undo.GetStepCount() > 0))
                Undo();
            ImGui::Separator();
            if (ImGui::MenuItem("Eraser", "E", eraseMode))
                eraseMode = !eraseMode;
            if (ImGui::MenuItem("Both Layer", "1", brushLayer == kBothLayers))
                brushLayer = kBothLayers;
            if (ImGui::MenuItem("Front Layer", "2", brushLayer == kFrontLayer))
                brushLayer = kFrontLayer;
            if (ImGui::MenuItem("Back Layer", "3", brushLayer == kBackLayer))
                brushLayer = kBackLayer;
            ImGui::Separator();
            if (ImGui::MenuItem("Crop", "CTRL+C"))
                Crop();
            if (ImGui::MenuItem("Center", "CTRL+A"))
                CenterWorld();
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Tools"))
        {
            if (ImGui::MenuItem("Items Editor...", nullptr, screen == kItemsScreen))
                screen = kItemsScreen;
            if (ImGui::MenuItem("Rooms Editor...", nullptr, screen == kRoomsScreen))
            {
                screen = kRoomsScreen;
                // Runs on each click of the item, even when the rooms are already shown.
                ResetBrushCategories();
            }
            if (ImGui::MenuItem("TechTree Editor...", nullptr, screen == kTechTreeScreen))
                screen = kTechTreeScreen;
            ImGui::Separator();
            if (ImGui::MenuItem("Animation/Sound/Tech/Other Editor..."))
                pending = "collection_editor";
            ImGui::Separator();
            const bool modOpen = !GetOpenMod().empty();
            if (ImGui::MenuItem("Edit mod info xml...", nullptr, false, modOpen))
                OpenWithDesktop(ModFilePath("info.xml"));
            if (ImGui::MenuItem("Edit creatures.xml..."))
                OpenWithDesktop(ModFilePath("data/creatures.xml"));
            if (ImGui::MenuItem("Edit templates.xml..."))
                OpenWithDesktop(ModFilePath("data/templates.xml"));
            ImGui::EndMenu();
        }
        const std::string modsTitle = GetOpenMod().empty() ? "Mods" : "Mods (" + GetOpenMod() + ")";
        // ImGui takes the id from the part starting at "###", so the menu keeps its identity when
        // the mod's name in the title changes.
        if (ImGui::BeginMenu((modsTitle + "###mods").c_str()))
        {
            if (ImGui::MenuItem("New...##newmod"))
                pending = "new_mod";
            const bool modOpen = !GetOpenMod().empty();
            if (ImGui::MenuItem("Properties...##editmods", nullptr, false, modOpen))
                pending = "edit_mods";
            if (ImGui::MenuItem("Upload...", nullptr, false, Store::IsStarted() && modOpen))
                pending = "upload_mod";
            ImGui::Separator();
            ImGui::Bullet();
            if (ImGui::MenuItem("[ Game ]", nullptr, GetOpenMod().empty()))
                SelectMod(std::string());
            // A copy, so the loop below does not walk the registry's own list while SelectMod
            // works on it.
            const std::vector<ModSystem::ModInfo> mods = ModSystem::ScanMods();
            if (!mods.empty())
                ImGui::Separator();
            for (const ModSystem::ModInfo& mod : mods)
            {
                const std::string name(mod.name.c_str());
                ImGui::Bullet();
                if (ImGui::MenuItem(name.c_str(), nullptr, name == GetOpenMod()))
                    SelectMod(name);
            }
            ImGui::EndMenu();
        }
        // Fetched after the mods menu, because SelectMod there clears the packages and a reference
        // taken earlier could be left dangling.
        const ModDataSources::Package& current = modSources.Current();
        const std::string packageTitle = current.index == 0 ? "Package" : "Package (" + PackageLabel(current) + ")";
        if (ImGui::BeginMenu((packageTitle + "###package").c_str()))
        {
            if (ImGui::MenuItem("New...##newpak"))
                NewPackage();
            ImGui::Separator();
            for (size_t i = 0; i < modSources.Packages().size(); ++i)
            {
                const ModDataSources::Package& package = modSources.Packages()[i];
                ImGui::Bullet();
                // The text after "##" is not shown but counts for the id, so two packages with the
                // same label remain separate items.
                const std::string label = PackageLabel(package) + "##package" + std::to_string(i);
                if (ImGui::MenuItem(label.c_str(), nullptr, package.index == modSources.Current().index))
                    SelectPackage(i);
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Localization"))
        {
            if (ImGui::MenuItem("Import (UTF-8)..."))
                pending = "import_locale";
            if (ImGui::MenuItem("Export..."))
                pending = "export_locale";
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Help"))
        {
            // The engine's open-path call does nothing on this platform.
            ImGui::MenuItem("Show Item Templates...");
            ImGui::EndMenu();
        }
        ImGui::TextColored(ImVec4(0.8f, 0.8f, 0.8f, 1.0f), "Login status:");
        ImGui::SameLine();
        // The store client's flag: set once the (local) store client has started.
        if (Store::IsStarted())
            ImGui::TextColored(ImVec4(0.2f, 1.0f, 0.2f, 1.0f), "Online");
        else
            ImGui::TextColored(ImVec4(1.0f, 0.2f, 0.2f, 1.0f), "Offline");
        ImGui::EndMainMenuBar();
    }

    if (pending == "new")
    {
        // The fields start from the size of the present world. They live in members because the
        // modal is drawn over many frames.
        const vec2i size = WorldSize();
        m_newWorldWidth = size.x;
        m_newWorldHeight = size.y;
        ImGui::OpenPopup("New Area");
    }
    // The menu's own list, a popup apart from the one the tools window opens.
    ImGui::PushID("main_menu");
    if (pending == "open")
    {
        // The areas are scanned at the click, not in each frame the window stays open.
        ScanAreas(GetAreaList());
        ImGui::OpenPopup("Load Area");
    }
    LoadAreaWindow();
    ImGui::PopID();
    // Called with nothing pending too: a popup opened earlier stays visible only as long as its
    // Begin call is repeated.
    DrawModWindows(pending);
    if (pending == "collection_editor")
        OpenCollectionEditor();
    if (ImGui::BeginPopupModal("New Area", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::TextUnformatted("New world size");
        int size[2] = {m_newWorldWidth, m_newWorldHeight};
        ImGui::InputInt2("##new_area_size", size, ImGuiInputTextFlags_AutoSelectAll);
        m_newWorldWidth = size[0];
        m_newWorldHeight = size[1];
        if (ImGui::Button("OK", ImVec2(120.0f, 0.0f)))
        {
            levelLoaded = false;
            NewWorld(m_newWorldWidth, m_newWorldHeight);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}
