// The world editor's windows of the mod as a whole: the mod info window of a new or the open mod,
// the workshop upload window, and the main menu's localisation commands with their popups.
#include "Source/Game/editor/EditorLocalization.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/EditorImageWidgets.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/TextFields.h"
#include "framework/engFileSys.h"
#include "framework/engImage.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Draws the modal windows for a mod's info, its workshop upload and the localisation export, and
// applies what the user confirms. DrawModWindows turns the menu's pending command into an opened
// popup and then draws the windows, whose contents live in these file-wide states between frames.
// The info window edits a form that is either turned into a new mod or copied back into the
// registry's entry. The upload window first queries the published items, then starts a job and
// polls it while the window is drawn. The chosen item is an index into workshopMods, so the list
// and the index have to be reset together.
WorldEditor::ModInfoWindowState s_modInfo;
WorldEditor::MenuModState s_menuMods;
WorldEditor::UploadWindowState s_upload;

constexpr float kButtonWidth = 120.0f;
// ImGui hashes only from "###" onwards, so OpenPopup with this bare text and the window title
// "Upload 'tower' Mod###upload_mod" give the same id, whichever mod is open.
constexpr const char* kUploadPopup = "###upload_mod";
// A label and a pattern, each ended by a zero, and one more zero to end the list: 17 + 1 + 5 + 2 =
// 25 characters. The length is given because the constructor would otherwise stop at the first
// zero.
const std::u16string kCsvFilter(u"CSV Files (*.csv)\0*.csv\0\0", 25);

void Fill(std::array<char, 1024>& buffer, const String& text)
{
    // strncpy writes no closing zero when the text fills its limit. Clearing the buffer and
    // copying at most 1023 bytes leaves the last byte zero; a longer text is cut there.
    buffer.fill('\0');
    std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
}

// The picture of the mod folder's file of that name (the engine finds its extension).
void LoadPicture(engImage*& image, const std::string& path)
{
    // The image object is created at the first use and loaded anew afterwards, so the window
    // states keep one object per picture.
    if (!image)
        image = new engImage();
    image->Load(path);
}

// Where a picked picture goes in the mod's folder: the name with the picked file's extension.
std::string PictureTarget(const std::string& folder, const std::string& picked, const char* name)
{
    const size_t slash = picked.find_last_of('/');
    const size_t dot = picked.rfind('.');
    // A dot counts only after the last slash, so a dot in a folder's name is not taken for an
    // extension: with the name "icon", "/pics/logo.png" gives "icon.png" in the mod's folder, and
    // "/pics.old/logo" gives plain "icon".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return folder + name + (hasExtension ? picked.substr(dot) : std::string());
}

// The version text "major.minor": at least two pieces at "." give both numbers, else 1.0.
void ReadVersion(const std::string& text, int32_t& major, int32_t& minor)
{
    std::vector<String> pieces;
    String(text).Split('.', pieces);
    major = 1;
    minor = 0;
    // "1.4" gives 1 and 4, while "3" has a single piece and falls back to 1.0. A piece that does
    // not start with a number is read by strtol as 0, so "2.x" gives 2.0.
    if (pieces.size() < 2)
        return;
    major = static_cast<int32_t>(std::strtol(pieces[0].c_str(), nullptr, 10));
    minor = static_cast<int32_t>(std::strtol(pieces[1].c_str(), nullptr, 10));
}

// The open mod's place in the registry's list (read first when it is not yet); -1 when unlisted.
int OpenModIndex()
{
    ModSystem::ScanMods();
    return ModSystem::FindMod(String(WorldEditor::GetOpenMod()));
}
} // namespace

WorldEditor::ModInfoWindowState& WorldEditor::GetModInfoWindow() { return s_modInfo; }
WorldEditor::MenuModState& WorldEditor::GetMenuModState() { return s_menuMods; }

// Turns the typed text into the name to use and tells whether it may be used; name is filled even
// when the answer is false. "  Tower " becomes "tower". An existing mod passes without further
// tests, because its name is not edited. ModInfoWindow calls this in each frame it is drawn to
// decide whether OK is offered.
bool WorldEditor::ValidateModName(const std::string& typed, bool isNew, std::string& name)
{
    String lowered(typed);
    lowered.ToLower();
    name = std::string(lowered.c_str());
    TrimChars(name, " \t\r\n");
    if (!isNew)
        return true;
    ModSystem::ScanMods();
    if (name.empty() || ModSystem::FindMod(String(name)) >= 0)
        return false;
    // The name becomes a folder under "mods": the same test as the skeleton's.
    if (!ModSystem::IsModName(String(name)) || name == "default")
        return false;
    std::string folder(ModSystem::GetModPath(String(name)).c_str());
    // The closing slashes are dropped so that the test asks for the folder itself. An unlisted
    // folder already on the disk therefore also blocks the name.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return !folder.empty() && !engFileSys::Instance()->IsFileExist(folder);
}

// Returns true only in the frame in which OK is pressed. The texts and the version are edited in
// s_modInfo and reach the form at OK, but a picked picture's path is put in the form at once. The
// caller has to fill the form before it opens the popup, since the fields are read from it when
// the window appears.
bool WorldEditor::ModInfoWindow(const char* name, ModSystem::ModInfo& form, bool isNew, bool& copyTemplates)
{
    if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return false;
    ModInfoWindowState& state = s_modInfo;
    if (ImGui::IsWindowAppearing())
    {
        // An empty path means that no new picture was picked, which is how the code that applies
        // the form knows to leave that picture alone.
        form.iconPath.clear();
        form.previewPath.clear();
        const std::string folder(ModSystem::GetModPath(String(GetOpenMod())).c_str());
        LoadPicture(state.icon, folder + "icon");
        LoadPicture(state.preview, folder + "preview");
        Fill(state.name, form.name);
        // The window reads and writes entry 1 of the titles, descriptions and authors; the form's
        // other entries are left as they were.
        Fill(state.title, form.titles[1]);
        Fill(state.description, form.descriptions[1]);
        Fill(state.author, form.authors[1]);
        state.version = {form.versionMajor, form.versionMinor};
    }

    ImGui::BeginGroup();
    // Built after the appearing block, which creates the images on the first opening, so the
    // pointers copied here are already set. The path is a reference: assigning it changes the form
    // itself.
    const struct
    {
        const char* label;
        const char* id;
        engImage* image;
        String& path;
    } pictures[] = {{"Icon", "icon_preview", state.icon, form.iconPath},
                    {"Preview", "preview_preview", state.preview, form.previewPath}};
    for (const auto& picture : pictures)
    {
        ImGui::TextUnformatted(picture.label);
        // Both buttons come from the same call in this loop, so the pushed id tells them apart.
        ImGui::PushID(picture.id);
        const bool pressed =
            EditorImageButton(picture.image, ImVec2(50.0f, 50.0f), -1, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
        ImGui::PopID();
        if (picture.image == state.icon)
            ImGui::TextColored(ImVec4(0.5f, 0.5f, 0.5f, 1.0f), "64x64");
        if (pressed)
        {
            const std::string chosen = WorldEditor::PickImageFile(std::string(), false, false);
            // An empty result means that nothing was chosen, and both the form and the shown
            // picture stay as they are.
            if (!chosen.empty())
            {
                picture.path = String(chosen);
                // Shown straight from where it was picked; the file is copied into the mod's
                // folder only after OK.
                picture.image->Load(chosen);
            }
        }
    }
    ImGui::EndGroup();

    ImGui::SameLine();
    ImGui::BeginGroup();
    if (isNew)
    {
        // Puts the keyboard in the name field, the next widget, whenever nothing else is active.
        // The mouse test leaves out the frame of a click, so that the click can activate another
        // field instead of losing the focus to this one.
        if (ImGui::IsWindowFocused() && !ImGui::IsAnyItemActive() && !ImGui::IsMouseClicked(0))
            ImGui::SetKeyboardFocusHere(0);
        ImGui::InputText("name", state.name.data(), state.name.size());
    }
    else
    {
        ImGui::TextUnformatted(state.name.data());
    }
    ImGui::InputText("title", state.title.data(), state.title.size());
    ImGui::InputTextMultiline("description", state.description.data(), state.description.size(), ImVec2(0.0f, 200.0f));
    ImGui::InputText("author", state.author.data(), state.author.size());
    ImGui::InputInt2("version", state.version.data());
    if (isNew)
    {
        ImGui::Separator();
        ImGui::Checkbox("copy templates for creating new world", &copyTemplates);
    }
    else
    {
        // Both info windows are given the same flag, so a tick left from the new mod window is
        // cleared here.
        copyTemplates = false;
    }
    ImGui::EndGroup();

    std::string validName;
    const bool valid = ValidateModName(state.name.data(), isNew, validName);
    bool confirmed = false;
    // While the name is not valid there is no OK button at all, and Cancel takes its place.
    if (valid)
    {
        if (ImGui::Button("OK", ImVec2(kButtonWidth, 0.0f)))
        {
            // The form gets the lowered and trimmed name, not the text as typed.
            form.name = String(validName);
            form.titles[1] = String(state.title.data());
            form.descriptions[1] = String(state.description.data());
            form.authors[1] = String(state.author.data());
            form.versionMajor = state.version[0];
            form.versionMinor = state.version[1];
            ImGui::CloseCurrentPopup();
            confirmed = true;
        }
        ImGui::SameLine();
    }
    if (ImGui::Button("Cancel", ImVec2(kButtonWidth, 0.0f)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return confirmed;
}

// Copies the edited parts of the form into the registry's entry of the open mod and writes its
// info file. The name is not taken over, since the folder and the lookups depend on it. Returns
// false when the open mod is not listed or the write fails.
bool WorldEditor::ApplyEditedMod(const ModSystem::ModInfo& form)
{
    const int index = OpenModIndex();
    if (index < 0)
        return false;
    // A reference into the registry's list: the changes below are seen there at once, before
    // anything is written.
    ModSystem::ModInfo& mod = ModSystem::ScanMods()[static_cast<size_t>(index)];
    const std::string folder(ModSystem::GetModPath(mod.name).c_str());
    const struct
    {
        const String& picked;
        const char* name;
    } pictures[] = {{form.iconPath, "icon"}, {form.previewPath, "preview"}};
    for (const auto& picture : pictures)
    {
        if (picture.picked.empty() || folder.empty())
            continue;
        const std::string picked(picture.picked.c_str());
        const std::string target = PictureTarget(folder, picked, picture.name);
        // A picture picked from its own place in the mod's folder is already where it belongs and
        // must not be copied onto itself.
        if (picked != target)
            engFileSys::Instance()->CopyFile(picked, target);
    }
    mod.titles[1] = form.titles[1];
    mod.descriptions[1] = form.descriptions[1];
    mod.authors[1] = form.authors[1];
    mod.versionMajor = form.versionMajor;
    mod.versionMinor = form.versionMinor;
    return ModSystem::WriteModInfo(mod);
}

// ---- The workshop upload ----

const char* WorldEditor::UploadStatusText(int32_t state)
{
    // The store's own outcomes are its texts; the equal-version refusal is the window's.
    constexpr int32_t kVersionNotRaised = 2;
    if (state == kVersionNotRaised)
        return "new version value must not equal to the last version.";
    return DRM_Workshop::StatusText(state);
}

void WorldEditor::RaiseUploadVersion(ModSystem::ModInfo& mod, const std::string& itemVersion)
{
    int32_t major = 1;
    int32_t minor = 0;
    ReadVersion(itemVersion, major, minor);
    if (mod.versionMajor <= major)
        mod.versionMinor = std::max(minor, mod.versionMinor) + 1;
}

void WorldEditor::StartWorkshopQuery()
{
    // A request made while the workshop is busy is dropped, and the list, the choice and the
    // status stay untouched.
    if (DRM_Workshop::Instance()->IsBusy())
        return;
    UploadWindowState& window = GetUploadWindow();
    window.status = "querying mods...";
    // The choice is an index into workshopMods, so it goes back to -1, "[new mod]", when that list
    // is emptied.
    window.selected = -1;
    workshopMods.clear();
    // The answer may come after the editor would otherwise be let go: the callback holds it.
    Ref<WorldEditor> self(this);
    DRM_Workshop::QueryPublishedItems(
        [self](const DRM_Workshop::Items& items) { self->OnWorkshopModsReceived(items); });
}

// Uploads the open mod, either over the chosen published item or as a new one. It only starts the
// job; PollModUpload follows it from the window. An unlisted mod starts nothing.
void WorldEditor::StartModUpload()
{
    const int index = OpenModIndex();
    if (index < 0)
        return;
    ModSystem::ModInfo& mod = ModSystem::ScanMods()[static_cast<size_t>(index)];
    UploadWindowState& window = GetUploadWindow();
    window.status = "uploading...";
    // Stays 0 for "[new mod]", when no published item is chosen.
    uint64_t itemId = 0;
    if (window.selected >= 0 && static_cast<size_t>(window.selected) < workshopMods.size())
    {
        const DRM_Workshop::ModItem& item = workshopMods[static_cast<size_t>(window.selected)];
        // Has to come before the version text is taken below, so that the job carries the raised
        // number. The mod is the registry's own entry, which keeps that number.
        RaiseUploadVersion(mod, item.version);
        itemId = item.id;
    }
    window.job = DRM_Workshop::Instance()->StartUpload(
        itemId, std::string(mod.name.c_str()), std::string(mod.GetTitle().c_str()),
        std::string(mod.GetDescription(false).c_str()), std::string(mod.GetVersionText().c_str()));
}

// Takes the job's progress and, once it no longer runs, its outcome into the window's state. It is
// called only while the upload window is drawn, and does nothing without a job.
void WorldEditor::PollModUpload()
{
    UploadWindowState& window = GetUploadWindow();
    if (!window.job)
        return;
    window.progress = window.job->GetProgress();
    // Read once, so that the tests and the text below work from the same value.
    const int32_t state = window.job->status;
    if (state == DRM_Workshop::kStatusRunning)
        return;
    window.status = UploadStatusText(state);
    // The bar is drawn only above 0, so a failure removes it while a success leaves it at the last
    // progress.
    if (state != DRM_Workshop::kStatusSuccess)
        window.progress = 0.0f;
    // Set after a failure as well: the window then offers only Close, and another attempt needs
    // the window to be opened again.
    window.finished = true;
    window.job.reset();
}

void WorldEditor::UploadWindow()
{
    const std::string title = "Upload '" + GetOpenMod() + "' Mod" + kUploadPopup;
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    UploadWindowState& window = GetUploadWindow();
    DRM_Workshop* workshop = DRM_Workshop::Instance();
    // Each opening starts clean: the last outcome is dropped and the published items are asked for
    // again.
    if (ImGui::IsWindowAppearing())
    {
        window.status.clear();
        window.progress = 0.0f;
        window.finished = false;
        StartWorkshopQuery();
    }
    // Polled before the layout, so a job that has just ended is drawn as finished in this same
    // frame.
    PollModUpload();

    ImGui::BeginGroup();
    if (!window.finished && !window.job)
    {
        ImGui::TextUnformatted("Please select the previously uploaded mod \nor [new mod] if you are going to upload a "
                               "new mod. \nClick 'Query' to get a list of uploaded mods from the server.");
        ImGui::Separator();
        ImGui::TextUnformatted("By submitting this item, you agree to the ");
        ImGui::SameLine();
        if (ImGui::SmallButton("workshop terms of service"))
        {
            // The store here is the project's own: its agreement page goes to its page call,
            // which writes the address to the log.
            const bool chosen = window.selected >= 0 && static_cast<size_t>(window.selected) < workshopMods.size();
            Store::ActivateGameOverlayToWebPage(
                Store::LegalAgreementAddress(chosen ? workshopMods[static_cast<size_t>(window.selected)].id : 0));
        }
        ImGui::Separator();
        // Tests the index against the list before it is used; -1 and an index beyond the list both
        // show as "[new mod]".
        const bool chosen = window.selected >= 0 && static_cast<size_t>(window.selected) < workshopMods.size();
        const std::string preview = chosen ? workshopMods[static_cast<size_t>(window.selected)].title : "[new mod]";
        if (ImGui::BeginCombo("Mod", preview.c_str()))
        {
            if (ImGui::Selectable("[new mod]", window.selected == -1))
                window.selected = -1;
            if (window.selected == -1)
                ImGui::SetItemDefaultFocus();
            for (size_t i = 0; i < workshopMods.size(); ++i)
            {
                // Published items may share a title; the pushed index keeps their entries separate
                // for ImGui.
                ImGui::PushID(static_cast<int>(i));
                const bool selected = window.selected == static_cast<int32_t>(i);
                if (ImGui::Selectable(workshopMods[i].title.c_str(), selected))
                    window.selected = static_cast<int32_t>(i);
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    if (!window.finished && !workshop->IsBusy() && ImGui::Button("Query"))
        StartWorkshopQuery();
    ImGui::TextUnformatted(window.status.c_str());
    if (window.progress > 0.0f)
        ImGui::ProgressBar(window.progress, ImVec2(-1.0f, 0.0f));
    ImGui::EndGroup();

    // Upload is offered only before a run has finished, with no progress shown and no query or
    // upload under way.
    if (!window.finished && window.progress == 0.0f && !workshop->IsBusy())
    {
        if (ImGui::Button("Upload", ImVec2(kButtonWidth, 0.0f)))
            StartModUpload();
        ImGui::SameLine();
    }
    if (ImGui::Button(window.finished ? "Close" : "Cancel", ImVec2(kButtonWidth, 0.0f)))
    {
        // Letting the job go abandons the upload: the window no longer follows it.
        window.job.reset();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// ---- The menu's mod windows and localisation ----

void WorldEditor::DrawModWindows(const std::string& pending)
{
    // Needs calling in each frame, with an empty command when nothing was clicked, because the
    // open modals are drawn from here. Each popup is opened at the same id level as its Begin
    // call, outside any other window.
    MenuModState& menu = s_menuMods;
    if (pending == "import_locale")
    {
        const std::string chosen = ShowFileDialog(std::string(), kCsvFilter, std::u16string(), false, false);
        if (!chosen.empty())
            Editor::ImportLocalization(chosen);
    }
    if (pending == "export_locale")
    {
        // The selection is kept between openings; only when it is empty is the first file ticked
        // in advance.
        if (menu.exportSelection.empty())
            menu.exportSelection.push_back(0);
        ImGui::OpenPopup("Export Localization");
    }
    if (pending == "upload_mod")
        ImGui::OpenPopup(kUploadPopup);
    UploadWindow();
    if (pending == "new_mod")
    {
        // A fresh form, so nothing from an earlier new or edited mod shows up in the fields.
        menu.form = ModSystem::ModInfo();
        menu.form.enabled = true;
        menu.form.versionMajor = 1;
        menu.form.versionMinor = 0;
        menu.copyTemplates = false;
        ImGui::OpenPopup("New Mod");
    }
    if (ModInfoWindow("New Mod", menu.form, true, menu.copyTemplates))
        CreateModSkeleton(menu.form, menu.copyTemplates);
    if (pending == "edit_mods")
    {
        const int index = OpenModIndex();
        if (index >= 0)
        {
            // A copy of the registry's entry, so that Cancel leaves the entry as it was.
            menu.form = ModSystem::ScanMods()[static_cast<size_t>(index)];
            ImGui::OpenPopup("Edit Mod");
        }
    }
    if (ModInfoWindow("Edit Mod", menu.form, false, menu.copyTemplates))
        ApplyEditedMod(menu.form);

    if (ImGui::BeginPopupModal(Editor::kModNameMismatchPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::TextUnformatted("Mod name does not match.");
        if (ImGui::Button("OK", ImVec2(kButtonWidth, 0.0f)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    if (ImGui::BeginPopupModal("Export Localization", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        const std::vector<std::string> files = Editor::ListLocalizationFiles(GetOpenMod());
        const bool modOpen = !GetOpenMod().empty();
        // With a mod open at most the first three files are offered: five listed files give 3, two
        // give 2. Without a mod the whole list is offered.
        const size_t offered = modOpen ? std::min<size_t>(3, files.size()) : files.size();
        std::vector<int32_t>& selection = menu.exportSelection;
        const auto selected = [&selection](int32_t index) {
            return std::find(selection.begin(), selection.end(), index) != selection.end();
        };
        if ((modOpen || offered > 1) && ImGui::Button("Select All"))
            for (size_t i = 0; i < offered; ++i)
                if (!selected(static_cast<int32_t>(i)))
                    selection.push_back(static_cast<int32_t>(i));
        for (size_t i = 0; i < offered; ++i)
        {
            const int32_t index = static_cast<int32_t>(i);
            // Taken before the checkbox can flip the value, so that the colour is popped exactly
            // when it was pushed, also in the frame of the click.
            const bool wasTicked = selected(index);
            bool ticked = wasTicked;
            if (wasTicked)
                ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.3f, 0.8f, 0.3f, 1.0f));
            const bool changed = ImGui::Checkbox(files[i].c_str(), &ticked);
            if (wasTicked)
                ImGui::PopStyleColor();
            if (changed && ticked)
                selection.push_back(index);
            else if (changed)
                selection.erase(std::remove(selection.begin(), selection.end(), index), selection.end());
        }
        ImGui::Separator();
        ImGui::Checkbox("Only unLocalized", &menu.onlyUnlocalized);
        if (ImGui::Button("OK", ImVec2(kButtonWidth, 0.0f)))
        {
            const std::string path = ShowFileDialog(std::string(), kCsvFilter, u"csv", false, true);
            // Without a chosen path nothing is exported, yet the popup closes all the same.
            if (!path.empty())
            {
                std::vector<std::string> names;
                for (const int32_t index : selection)
                    if (index >= 0 && static_cast<size_t>(index) < files.size())
                        names.push_back(files[static_cast<size_t>(index)]);
                Editor::ExportLocalization(path, names, menu.onlyUnlocalized);
            }
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(kButtonWidth, 0.0f)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

WorldEditor::UploadWindowState& WorldEditor::GetUploadWindow() { return s_upload; }

// The store's list of the user's workshop mods: the upload window shows it, with the open mod
// chosen when it is among them.
void WorldEditor::OnWorkshopModsReceived(const DRM_Workshop::Items& items)
{
    // Arrives through the callback set by StartWorkshopQuery. The items are copied, so the window
    // does not depend on the caller's list.
    workshopMods = items;
    char status[64];
    // The text needs at most 34 characters and the closing zero, even for the longest 32-bit
    // number, so 64 bytes are enough.
    std::snprintf(status, sizeof status, "Success. Received %d mods", static_cast<int>(items.size()));
    s_upload.status = status;
    for (size_t i = 0; i < workshopMods.size(); ++i)
        if (workshopMods[i].title == GetOpenMod())
        {
            s_upload.selected = static_cast<int32_t>(i);
            break;
        }
}
