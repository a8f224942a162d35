// The world editor as the collection editor reaches it: the open mod, its packages, and the
// saving and rereading of the animation and sound entries the world editor holds.
#pragma once

#include "Source/Game/editor/EditorRecords.h"
#include "Source/Game/tools/CollectionEditor.h"

#include <array>
#include <cstdint>

class WorldEditor;

class WorldEditorCollectionHost : public ICollectionEditorHost
{
public:
    explicit WorldEditorCollectionHost(WorldEditor& editor) : m_editor(editor) {}

    std::string OpenModName() const override;
    const ModDataSources& PackageSources() const override;
    void PrepareFolders(const std::string& file) override;
    void SaveAnimations() override;
    void SaveSounds() override;
    void ReloadTechnologyTitles() override;
    void RereadChangedAnimations() override;
    const Editor::SimpleResourceData& FindResource(const std::string& name) const override;
    std::string PickResource(const char* popupName) override;
    std::vector<std::string> PlanetNames() const override;
    void DrawSoundsTab(CollectionEditor& editor) override;

    // What the "Sounds" tab keeps for the whole run, shared by every collection editor.
    struct SoundsTabState
    {
        int32_t selected = -1;
        std::array<char, 128> filter{};
        bool renaming = false;
        std::array<char, 250> rename{};
    };
    static SoundsTabState& SoundsTab();
    // The two numbers a "loop" or "time" property shows: a number v as (v, v), a pair as itself,
    // anything else (0, 0).
    static vec2f SoundPair(const Properties& properties, PropertyEnum number);
    // An edited pair: the second number raised to the first, then a range when they differ, else
    // the absolute float.
    static void StoreSoundPair(Properties& properties, PropertyEnum number, vec2f pair);

private:
    WorldEditor& m_editor;
};
