// The collection editor's window, change tracking and its own three files.
#include "Source/Game/tools/CollectionEditor.h"

#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/TabBar.h"
#include "core/BaseString.h"
#include "core/TextFields.h"
#include "core/XmlParam.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "framework/engSound.h"
#include "framework/engXml.h"

#include <imgui.h>

#include <algorithm>

namespace
{
constexpr float kButtonWidth = 100.0f;
// The wanted window size in pixels. Draw cuts it to the display, so a 1280 x 720 display gives a
// window of 1280 x 720.
constexpr float kWindowWidth = 1300.0f;
constexpr float kWindowHeight = 800.0f;

// Writes through SaveReplacing's callback. The callback reports success only when Write returns
// true and the count it stored equals the text's size, so a short write counts as a failure; any
// result other than kSaved comes back as false.
bool WriteText(const std::string& path, const std::string& text)
{
    return engFileSys::Instance()->SaveReplacing(path, [&text](engFile& file) {
        int written = 0;
        return file.Write(text.data(), static_cast<int>(text.size()), &written) &&
               written == static_cast<int>(text.size());
    }) == engFileSys::SaveResult::kSaved;
}

// Splits a comma-separated attribute into its items, so levels="1,2,5" gives three of them. Join
// with ',' is the way back when the entry is saved.
std::vector<std::string> ReadList(const engXmlNode& element, const char* name)
{
    std::vector<std::string> list;
    for (const String& item : XmlParam::GetStringList(element.Element(), name, ','))
        list.emplace_back(item.c_str(), item.size());
    return list;
}

// The separator goes only between items: an empty list gives an empty text, and "a", "", "b"
// joined with ';' give "a;;b", so an empty cell still holds its column's place.
std::string Join(const std::vector<std::string>& list, char separator)
{
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (i > 0)
            text += separator;
        text += list[i];
    }
    return text;
}
} // namespace

CollectionEditor::CollectionEditor(std::unique_ptr<ICollectionEditorHost> host) : m_host(std::move(host)) {}

CollectionEditor::~CollectionEditor()
{
    // The preview's draw data must not name the skeleton this editor lets go.
    PreviewDraw& draw = PreviewDrawState();
    // The draw state is one static object shared by every editor, so it is reset only when it
    // names this editor's skeleton. The members are still alive in the destructor's body, which
    // makes the comparison valid.
    if (PreviewEntity && draw.entity == PreviewEntity.Get())
        draw = PreviewDraw();
}

// These are the same five flags that Save clears; a further collection needs its flag in both
// places.
bool CollectionEditor::HasChanges() const
{
    return AnimationsChanged || SoundsChanged || TechnologiesChanged || RemovedItemsChanged || InitialEquipmentChanged;
}

bool CollectionEditor::Draw()
{
    // The ImGui calls below work on the current context, so without one the function must return
    // before the first of them.
    if (!ImGui::GetCurrentContext())
        return false;
    // At most the screen: a modal window larger than the screen would hide "Save" and "Close",
    // and nothing else closes it.
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(std::min(kWindowWidth, screen.x), std::min(kWindowHeight, screen.y)),
                             ImGuiCond_Once);
    // EndPopup is due only after BeginPopupModal returned true. That is why this return skips it,
    // and why no path below may return before reaching it.
    if (!ImGui::BeginPopupModal(kPopupName))
        return false;
    beginTabBar(kTabBarName, ImVec2(0.0f, 0.0f));
    endTabBarHeader();
    // A page runs only when its addTab returns true. The technology, removed-item and equipment
    // pages read their files themselves, so Draw loads nothing for them.
    if (addTab("Animations"))
        DrawAnimationsTab();
    if (addTab("Sounds"))
        DrawSoundsTab();
    if (addTab("Technologies"))
        DrawTechnologiesTab();
    if (addTab("Removed Items"))
        DrawRemovedItemsTab();
    if (addTab("Initial Equipments"))
        DrawInitialEquipmentTab();
    endTabBar();

    if (ImGui::Button("Save", ImVec2(kButtonWidth, 0.0f)))
        Save();
    ImGui::SameLine();
    // Remembered and returned after EndPopup, because CloseCurrentPopup has to be called while the
    // popup is still being built.
    bool closed = false;
    if (ImGui::Button("Close", ImVec2(kButtonWidth, 0.0f)))
    {
        Close();
        ImGui::CloseCurrentPopup();
        closed = true;
    }
    // Tested after the buttons: "Save" clears the flags, so the text is already gone in the frame
    // of the press.
    if (HasChanges())
    {
        ImGui::SameLine();
        ImGui::Dummy(ImVec2(50.0f, 0.0f));
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(0.9f, 0.1f, 0.1f, 1.0f), "has changes!");
    }
    ImGui::EndPopup();
    return closed;
}

// Only the host's animation entries are read again. The five flags and this editor's own three
// lists stay as they are.
void CollectionEditor::Close()
{
    if (m_host)
        m_host->RereadChangedAnimations();
}

void CollectionEditor::Save()
{
    if (m_host && AnimationsChanged)
        m_host->SaveAnimations();
    if (m_host && SoundsChanged)
        m_host->SaveSounds();
    if (m_host && TechnologiesChanged)
    {
        // The texts must be on disk before the host reads the titles again, or it would read the
        // previous ones.
        SaveTechnologyTexts();
        m_host->ReloadTechnologyTitles();
    }
    if (RemovedItemsChanged && !RemovedItems.empty())
        SaveRemovedItems();
    // Needs no host check: without a host the path is empty and SaveInitialEquipment returns
    // before it uses m_host. An empty list is written too, as a root without entries.
    if (InitialEquipmentChanged)
        SaveInitialEquipment();
    // A write that failed leaves its file as it was; the edits are not kept as unsaved.
    AnimationsChanged = false;
    SoundsChanged = false;
    TechnologiesChanged = false;
    RemovedItemsChanged = false;
    InitialEquipmentChanged = false;
}

// The technology texts belong to the mod as a whole, while PackageFile names files of its current
// package. The save functions take an empty path as the sign to stop, which also keeps them from
// using a null host.
std::string CollectionEditor::TechnologyTextsPath() const
{
    if (!m_host)
        return std::string();
    return std::string(ModSystem::GetModPath(String(m_host->OpenModName())).c_str()) + kTechnologyTextsFile;
}

// The kind indexes the package's path table, so it must lie from 0 to kKindCount - 1; any other
// value gives the empty path.
std::string CollectionEditor::PackageFile(int kind) const
{
    if (!m_host || kind < 0 || kind >= ModDataSources::kKindCount)
        return std::string();
    return std::string(m_host->PackageSources().Current().paths[kind].c_str());
}

void CollectionEditor::LoadTechnologyTexts()
{
    // The flag and the rows are reset before the file is opened, so a load drops unsaved edits
    // even when there is no file to read.
    TechnologiesChanged = false;
    TechnologyRows.clear();
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(TechnologyTextsPath(), &opened);
    if (!opened)
        return;
    const std::vector<std::string> lines = SplitTextLines(text);
    for (size_t i = 1; i < lines.size(); ++i)
    {
        std::vector<std::string> row;
        for (const String& cell : Tokenize(lines[i], ';'))
            row.emplace_back(cell.c_str(), cell.size());
        TechnologyRows.push_back(std::move(row));
    }
}

bool CollectionEditor::SaveTechnologyTexts()
{
    const std::string path = TechnologyTextsPath();
    if (path.empty())
        return false;
    // The header follows the order of ModSystem::Languages, and the cells of a row are matched to
    // it by position: cell 0 is the key and cell 1 the text of the first language.
    std::string text = "key";
    for (const char* language : ModSystem::Languages)
        text += std::string(";") + language;
    text += "\r\n";
    for (const std::vector<std::string>& row : TechnologyRows)
        text += Join(row, ';') + "\r\n";
    // The folders come first, since the file cannot be created in a folder that does not exist.
    m_host->PrepareFolders(path);
    return WriteText(path, text);
}

void CollectionEditor::LoadRemovedItems()
{
    RemovedItemsChanged = false;
    RemovedItems.clear();
    const std::string path = PackageFile(kRemovedItemsKind);
    bool opened = false;
    // With an empty path nothing is read and opened stays false, which leaves the list empty.
    const std::string text = path.empty() ? std::string() : FileUtils::ReadWholeFile(path, &opened);
    if (opened)
        RemovedItems = SplitTextLines(text);
}

bool CollectionEditor::SaveRemovedItems()
{
    const std::string path = PackageFile(kRemovedItemsKind);
    if (path.empty())
        return false;
    std::string text;
    for (const std::string& name : RemovedItems)
        text += name + "\r\n";
    m_host->PrepareFolders(path);
    return WriteText(path, text);
}

void CollectionEditor::LoadInitialEquipment()
{
    InitialEquipmentChanged = false;
    InitialEquipment.clear();
    if (!m_host)
        return;
    engXml document;
    const ModDataSources& sources = m_host->PackageSources();
    // Reads from the current package, the same one whose path PackageFile gives to the save.
    sources.ApplySource(document, kInitialEquipmentKind, sources.Current());
    // Every element from the first "equip" on is an entry, whatever its name.
    for (engXmlNode e = document.GetRoot().GetChild("equip"); e.IsValid(); e = e.GetNext())
    {
        InitialEquipEntry entry;
        entry.name = XmlParam::GetString(e.Element(), "name", String()).c_str();
        entry.levels = ReadList(e, "levels");
        entry.include = ReadList(e, "include");
        entry.exclude = ReadList(e, "exclude");
        // Slot and count are taken as the file gives them; ClampSlot and ClampCount run only on
        // edits in the tab.
        entry.slot = XmlParam::GetInt(e.Element(), "slot", -1);
        entry.count = XmlParam::GetInt(e.Element(), "count", 1);
        entry.enableRecipe = XmlParam::GetBool(e.Element(), "enable_recipe", false);
        InitialEquipment.push_back(std::move(entry));
    }
}

bool CollectionEditor::SaveInitialEquipment()
{
    const std::string path = PackageFile(kInitialEquipmentKind);
    if (path.empty())
        return false;
    engXml document;
    engXmlNode root = document.AddDeclaration("root");
    for (const InitialEquipEntry& entry : InitialEquipment)
    {
        // Every attribute is written, defaults included, so an entry read without a slot is saved
        // with slot="-1".
        engXmlNode e = root.AddChild("equip");
        e.SetAttribute("name", entry.name.c_str());
        e.SetAttribute("levels", Join(entry.levels, ',').c_str());
        e.SetAttribute("include", Join(entry.include, ',').c_str());
        e.SetAttribute("exclude", Join(entry.exclude, ',').c_str());
        e.SetAttributeInt("slot", entry.slot);
        e.SetAttributeInt("count", entry.count);
        e.SetAttribute("enable_recipe", entry.enableRecipe ? "true" : "false");
    }
    m_host->PrepareFolders(path);
    return document.SaveFile(path);
}

void CollectionEditor::DrawAnimationsTab()
{
    // The host draws this page because it holds the animation entries. It gets the editor itself,
    // so that it can reach the changed flag, the selection and the preview members.
    if (m_host)
        m_host->DrawAnimationsTab(*this);
}

void CollectionEditor::DrawSoundsTab()
{
    if (m_host)
        m_host->DrawSoundsTab(*this);
}
