// The editors' open and save dialog: the seam, the filter's patterns, the caller's result form and
// the editor's own dialog.
#include "Source/Game/editor/EditorFileDialog.h"

#include "Source/Game/editor/WorldEditor.h"
#include "core/BaseString.h"
#include "core/Utf8.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace
{
namespace fs = std::filesystem;

// Asks the user for one or more files and hands the answer back as a single string. ShowFileDialog
// turns its arguments into a request, passes it to the installed dialog or else to this shared
// one, and joins the chosen names into paths. The built-in dialog's Choose opens the popup and
// runs frames through the pump, each calling Draw, until Confirm or Cancel sets m_done. A frame
// pump must therefore be set first, or Choose fails at once.
EditorFileDialog s_ownDialog;
// Not owned: an installed dialog must outlive its use here, or be taken out with
// SetDialog(nullptr).
IFileDialog* s_dialog = nullptr;
EditorFileDialog::FramePump s_pump;

// Folds ASCII letters only, so the bytes of other UTF-8 characters must match exactly.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// For "a.b.csv" against "*.csv" the star first takes nothing, then grows: the "." at index 1
// matches but "b" is not "c", so the search resumes at index 2, and from index 3 ".csv" fits to
// the end.
bool MatchFrom(const std::string& name, size_t n, const std::string& pattern, size_t p)
{
    // Iterative wildcard match with one back-tracking point for the last "*".
    size_t star = std::string::npos, resume = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n])))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            resume = n;
        }
        else if (star != std::string::npos)
        {
            // Lets the last star take one more character and retries the pattern just after it.
            p = star + 1;
            n = ++resume;
        }
        else
            return false;
    }
    // The name is used up, so what remains of the pattern may only be stars, which match an empty
    // run.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A leading or a final dot does not count: ".hidden" and "name." have no extension, while "v1.2"
// has one.
bool HasExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && dot != 0 && dot + 1 < name.size();
}
} // namespace

namespace FileDialogs
{
void SetDialog(IFileDialog* dialog) { s_dialog = dialog; }
IFileDialog& Dialog() { return s_dialog ? *s_dialog : s_ownDialog; }

std::vector<std::string> FilterPatterns(const std::u16string& filter)
{
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < filter.size())
    {
        // The min turns "not found" into the end of the filter, so a last text without its
        // terminator is still read.
        const size_t end = std::min(filter.find(u'\0', start), filter.size());
        // The list ends at the first empty text.
        if (end == start)
            break;
        texts.emplace_back(WideToUtf8(std::u16string_view(filter).substr(start, end - start)).c_str());
        start = end + 1;
    }
    std::vector<std::string> patterns;
    // Odd indices hold the patterns: "CSV\0*.csv;*.txt\0\0" gives "*.csv" and "*.txt". A
    // description without a partner is ignored.
    for (size_t i = 1; i < texts.size(); i += 2)
    {
        size_t from = 0;
        const std::string& text = texts[i];
        while (from <= text.size())
        {
            // Without the min, npos + 1 would wrap to 0 and the loop would never end.
            const size_t to = std::min(text.find(';', from), text.size());
            if (to > from)
                patterns.push_back(text.substr(from, to - from));
            from = to + 1;
        }
    }
    return patterns;
}

bool Matches(const std::string& name, const std::string& pattern) { return MatchFrom(name, 0, pattern, 0); }

std::string Result(const FileDialogRequest& request, const FileDialogChoice& choice)
{
    std::string result;
    for (const std::string& name : choice.names)
    {
        std::string file = name;
        if (request.save && !request.defaultExtension.empty() && !HasExtension(file))
            file += "." + request.defaultExtension;
        std::string path = choice.folder;
        // The test keeps a root folder "/" from giving "//name".
        if (!path.empty() && path.back() != '/')
            path += '/';
        // Every name carries the whole folder: "/d" with "a" and "b" gives "/d/a;/d/b".
        result += (result.empty() ? "" : ";") + path + file;
    }
    return result;
}
} // namespace FileDialogs

std::string WorldEditor::ShowFileDialog(const std::string& initialFolder, const std::u16string& filter,
                                        const std::u16string& defaultExtension, bool multiSelect, bool save)
{
    FileDialogRequest request;
    request.initialFolder = initialFolder;
    request.patterns = FileDialogs::FilterPatterns(filter);
    request.defaultExtension = WideToUtf8(defaultExtension).c_str();
    request.multiSelect = multiSelect;
    request.save = save;
    FileDialogChoice choice;
    // A cancel and a failure look the same to the caller: an empty string.
    if (!FileDialogs::Dialog().Choose(request, choice))
        return std::string();
    return FileDialogs::Result(request, choice);
}

void EditorFileDialog::SetFramePump(FramePump pump) { s_pump = std::move(pump); }

bool EditorFileDialog::Choose(const FileDialogRequest& request, FileDialogChoice& choice)
{
    if (!s_pump)
        return false;
    Open(request);
    // Blocks the caller here. A pump that returns false leads to Cancel, which sets m_done and so
    // ends the loop.
    while (!m_done)
        if (!s_pump([this]() { Draw(); }))
            Cancel();
    choice = m_choice;
    return m_confirmed;
}

// The same object serves call after call, so every result of the previous one is reset. The
// request is stored before EnterFolder, which filters the listing by its patterns.
void EditorFileDialog::Open(const FileDialogRequest& request)
{
    m_request = request;
    m_done = false;
    m_confirmed = false;
    m_choice = FileDialogChoice();
    m_name.fill('\0');
    // Only noted here; Draw opens the popup, as that has to happen inside a GUI frame.
    m_openPopup = true;
    std::error_code error;
    const fs::path start(request.initialFolder);
    EnterFolder(!request.initialFolder.empty() && fs::is_directory(start, error) ? request.initialFolder
                                                                                 : fs::current_path(error).string());
}

void EditorFileDialog::EnterFolder(const std::string& folder)
{
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(folder), error).lexically_normal();
    std::string text = absolute.generic_string();
    // A trailing slash would make parent_path return the same folder, so "Up" would seem to do
    // nothing. A lone "/" is kept.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    m_folder = text;
    m_folders.clear();
    m_files.clear();
    // Picks refer to the old listing. The typed name is left alone, so a name for a save survives
    // a change of folder.
    m_picked.clear();
    // The error code overloads do not throw: a folder that cannot be read shows an empty listing.
    for (fs::directory_iterator it(absolute, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // Separate from the loop's error, so an entry whose kind cannot be read is left out
        // without ending the listing.
        std::error_code kind;
        if (it->is_directory(kind))
            m_folders.push_back(name);
        else if (it->is_regular_file(kind) &&
                 (m_request.patterns.empty() ||
                  std::any_of(m_request.patterns.begin(), m_request.patterns.end(),
                              [&](const std::string& pattern) { return FileDialogs::Matches(name, pattern); })))
            m_files.push_back(name);
    }
    std::sort(m_folders.begin(), m_folders.end());
    std::sort(m_files.begin(), m_files.end());
}

void EditorFileDialog::Pick(const std::string& name, bool add)
{
    if (add && m_request.multiSelect)
    {
        // A second Ctrl click on a picked file takes it away again.
        if (!m_picked.erase(name))
            m_picked.insert(name);
    }
    else
        m_picked = {name};
    // The name field follows a single pick and is emptied for none or several.
    SetTypedName(m_picked.size() == 1 ? *m_picked.begin() : std::string());
}

void EditorFileDialog::SetTypedName(const std::string& name)
{
    m_name.fill('\0');
    // The buffer was zeroed and its last byte is not written, so the text stays terminated; names
    // over 259 bytes are cut.
    std::strncpy(m_name.data(), name.c_str(), m_name.size() - 1);
}

bool EditorFileDialog::Confirm()
{
    std::vector<std::string> names;
    // The files picked in the listing, in its order; else the typed name.
    for (const std::string& file : m_files)
        if (m_picked.count(file))
            names.push_back(file);
    const std::string typed = m_name.data();
    // With one pick or none the typed text wins, so the user can pick "a.csv" and change it to
    // "b.csv". With two or more picks it is ignored.
    if (names.size() <= 1 && !typed.empty())
        names = {typed};
    if (names.empty())
        return false;
    // Every name is checked before any result is stored, so a refusal leaves the dialog open and
    // unchanged.
    for (const std::string& name : names)
    {
        // A typed name is one file of the folder shown.
        if (!WorldEditor::IsPlainFileName(name, false))
            return false;
        std::error_code error;
        // Opening needs an existing file; a save may name a new one.
        if (!m_request.save && !fs::is_regular_file(fs::path(m_folder) / name, error))
            return false;
    }
    m_choice.folder = m_folder;
    m_choice.names = names;
    m_confirmed = true;
    m_done = true;
    return true;
}

void EditorFileDialog::Cancel()
{
    m_confirmed = false;
    m_done = true;
    m_choice = FileDialogChoice();
}

bool EditorFileDialog::Draw()
{
    // ImGui takes the identity from the part starting at "###", so both titles name the same
    // popup.
    const char* title = m_request.save ? "Save File###editor_file_dialog" : "Open File###editor_file_dialog";
    if (m_openPopup)
    {
        ImGui::OpenPopup(title);
        m_openPopup = false;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Appearing applies size and position only when the popup shows up, so the user can move it
    // afterwards. A display 500 wide limits the width to 500.
    ImGui::SetNextWindowSize(ImVec2(std::min(640.0f, display.x), std::min(440.0f, display.y)), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImVec2(display.x / 2.0f, display.y / 2.0f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // On false EndPopup must not be called, hence the early return.
    if (!ImGui::BeginPopupModal(title, nullptr, 0))
    {
        // Closed from outside (the GUI lost the popup): a cancel.
        if (!m_done)
            Cancel();
        return m_done;
    }
    ImGui::TextUnformatted(m_folder.c_str());
    if (ImGui::Button("Up"))
        EnterFolder(fs::path(m_folder).parent_path().string());
    // The folder is entered after the loops, because EnterFolder clears the list being walked.
    std::string enter;
    bool confirm = false;
    ImGui::BeginChild("listing", ImVec2(0.0f, ImGui::GetContentRegionAvail().y - 60.0f), true);
    for (const std::string& folder : m_folders)
        if (ImGui::Selectable(("[" + folder + "]").c_str(), false, ImGuiSelectableFlags_AllowDoubleClick) &&
            ImGui::IsMouseDoubleClicked(0))
            enter = folder;
    for (const std::string& file : m_files)
        if (ImGui::Selectable(file.c_str(), m_picked.count(file) != 0, ImGuiSelectableFlags_AllowDoubleClick))
        {
            Pick(file, ImGui::GetIO().KeyCtrl);
            // A double click both picks the file and confirms it.
            confirm = ImGui::IsMouseDoubleClicked(0);
        }
    ImGui::EndChild();
    if (!enter.empty())
        EnterFolder((fs::path(m_folder) / enter).string());
    ImGui::InputText("File name", m_name.data(), m_name.size());
    if (ImGui::Button(m_request.save ? "Save" : "Open", ImVec2(120.0f, 0.0f)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)))
        confirm = true;
    ImGui::SameLine();
    // Tested before confirm, so Cancel wins when both come in one frame.
    if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        Cancel();
    else if (confirm)
        Confirm();
    // Must run between BeginPopupModal and EndPopup, where this popup is the current one.
    if (m_done)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return m_done;
}
