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
    void DrawAnimationsTab(CollectionEditor& editor) override;
    // The preview of the selected entry's skeleton (made on the first frame that needs it).
    void DrawSpinePreview(CollectionEditor& editor, EditorAnimationSpine& entry);

    // What the "Animations" tab and its preview keep for the whole run, shared by every
    // collection editor.
    struct AnimationsTabState
    {
        std::array<char, 128> filter{};
        bool renaming = false;
        std::array<char, 250> rename{};
        std::string animationName;
        std::string skinName;
        bool showGrid = true;
        bool wireframe = false;
        float zoom = 1.0f;
    };
    static AnimationsTabState& AnimationsTab();
    // A skeleton file as typed: backslashes turned into slashes, split at the last slash into
    // folder and file name (no slash: an empty folder and the whole text).
    static void SplitSpineFile(const std::string& text, std::string& folder, std::string& file);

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
