// Fuzz target: the collection editor's own files of a mod as it reads them: the technology texts
// "lang/tech_locale.csv", the removed items "data/remove_items.txt" and the initial equipment
// "data/initial_equipment.xml" (the input's three parts between zero bytes). No cell or name keeps
// a separator or a line end, and every equipment list holds trimmed items without ",".
// fuzz-link: game
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/tools/CollectionEditor.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace
{
class FuzzHost : public ICollectionEditorHost
{
public:
    FuzzHost() { m_sources.FindPackages(String("lamps"), false); }
    std::string OpenModName() const override { return "lamps"; }
    const ModDataSources& PackageSources() const override { return m_sources; }
    void PrepareFolders(const std::string&) override {}
    void SaveAnimations() override {}
    void SaveSounds() override {}
    void ReloadTechnologyTitles() override {}
    void RereadChangedAnimations() override {}

private:
    ModDataSources m_sources;
};

bool IsClean(const std::string& text, const char* forbidden)
{
    return text.find_first_of(forbidden) == std::string::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        engLog::Instance();
        return engine;
    }();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    s_engine->files.clear();
    s_engine->files[u"mods/lamps/data/voduv_resources.xml"] = "<resources/>";
    static const char16_t* const kNames[] = {u"mods/lamps/lang/tech_locale.csv", u"mods/lamps/data/remove_items.txt",
                                             u"mods/lamps/data/initial_equipment.xml"};
    s_engine->FillFromParts(kNames, data, size);

    CollectionEditor editor(std::make_unique<FuzzHost>());
    editor.LoadTechnologyTexts();
    editor.LoadRemovedItems();
    editor.LoadInitialEquipment();
    fuzzsupport::Check(!editor.HasChanges());
    for (const std::vector<std::string>& row : editor.TechnologyRows)
        for (const std::string& cell : row)
            fuzzsupport::Check(IsClean(cell, ";\r\n"));
    for (const std::string& name : editor.RemovedItems)
        fuzzsupport::Check(IsClean(name, "\r\n"));
    for (const CollectionEditor::InitialEquipEntry& entry : editor.InitialEquipment)
        for (const auto* list : {&entry.levels, &entry.include, &entry.exclude})
            for (const std::string& item : *list)
                fuzzsupport::Check(!item.empty() && IsClean(item, ",") && item.front() != ' ' && item.back() != ' ');
    return 0;
}
