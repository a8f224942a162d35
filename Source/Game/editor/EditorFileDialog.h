// The editors' open and save dialog: a seam the editor calls (a test puts a fake in its place) and
// the editor's own dialog drawn with the immediate-mode GUI: a folder listing filtered by the
// patterns, a name field for a save, several choices where the caller allows them.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

// What the caller asks for.
struct FileDialogRequest
{
    // Where the listing starts; the working folder when empty or not a folder.
    std::string initialFolder;
    // The filter's wildcard patterns ("*.csv"); every file when empty.
    std::vector<std::string> patterns;
    // Added, after a dot, to a saved name that has no extension.
    std::string defaultExtension;
    bool multiSelect = false;
    bool save = false;
};

// What the user chose: a folder and the names in it.
struct FileDialogChoice
{
    std::string folder;
    std::vector<std::string> names;
};

class IFileDialog
{
public:
    virtual ~IFileDialog() = default;
    // Asks the user; false on a cancel or a failure.
    virtual bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) = 0;
};

namespace FileDialogs
{
// The dialog the editor asks from now on; null gives back the editor's own.
void SetDialog(IFileDialog* dialog);
IFileDialog& Dialog();
// The patterns of a filter in its pair form ("description\0pattern\0...\0\0"): the second text of
// every pair, each split at ";".
std::vector<std::string> FilterPatterns(const std::u16string& filter);
// Whether a file name matches a wildcard pattern ("*" any run, "?" one character), compared
// without regard to letter case.
bool Matches(const std::string& name, const std::string& pattern);
// The caller's answer: one path (the folder, "/" and the name; the default extension added to a
// saved name without one), several joined with ";"; empty without names.
std::string Result(const FileDialogRequest& request, const FileDialogChoice& choice);
} // namespace FileDialogs

// The editor's own dialog. Choose keeps the call synchronous as the callers expect: while the
// dialog is open it runs frames of its own through the frame pump (events, a GUI frame that draws
// the dialog alone, drawing) until the user confirms or cancels.
class EditorFileDialog : public IFileDialog
{
public:
    // One frame of the program in which only draw is shown; false when no frame can run (no
    // window, the program quitting), which cancels the dialog.
    using FramePump = std::function<bool(const std::function<void()>& draw)>;
    static void SetFramePump(FramePump pump);

    bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) override;

    // The dialog's own steps, which Choose drives frame by frame.
    void Open(const FileDialogRequest& request);
    // Draws the dialog in the current GUI frame; true once the user confirmed or cancelled.
    bool Draw();
    bool IsConfirmed() const { return m_confirmed; }
    const FileDialogChoice& Choice() const { return m_choice; }
    // The folder shown and its listing: the sub-folders first, then the files the patterns let
    // through, each sorted by name; hidden entries (a leading ".") are left out.
    const std::string& Folder() const { return m_folder; }
    const std::vector<std::string>& Folders() const { return m_folders; }
    const std::vector<std::string>& Files() const { return m_files; }
    void EnterFolder(const std::string& folder);
    // A file clicked: the only choice, or with Ctrl in a multi-select dialog added or taken away.
    void Pick(const std::string& name, bool add);
    // The typed name of a save, or the picked files; false when there is nothing to confirm.
    bool Confirm();
    void Cancel();
    std::string TypedName() const { return m_name.data(); }
    void SetTypedName(const std::string& name);

private:
    FileDialogRequest m_request;
    std::string m_folder;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
    std::set<std::string> m_picked;
    std::array<char, 260> m_name{};
    FileDialogChoice m_choice;
    bool m_done = false;
    bool m_confirmed = false;
    bool m_openPopup = false;
};
