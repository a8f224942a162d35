// Fuzz target: the frame-animation editor's layer template "data/AniEditor/template.xml". The
// input is the file; an editor over two small animations inserts its layers into each of them (a
// later entry may name a layer an earlier one inserted), then draws, selects every layer, moves,
// turns, scales, smooths, reorders and undoes them, and reloads. The two copies of every layer
// list must stay of one length.
// fuzz-link: game
#include "Source/Game/render/Animator.h"
#include "Source/Game/tools/AniEditor.h"
#include "core/CoreServices.h"
#include "framework/engXml.h"
#include "fuzz/support/PictureEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Quiet(int, std::string_view) {}

const char* const kAnimations = R"(<root>
  <ani name="dwarf" frames="3" framerate="10">
    <layers>
      <layer name="body" file="gfx/body" frames="3" scale="2,1">
        <moves><move pos="0,0"/><move pos="1,1" angle="20"/><move pos="2,2"/></moves>
      </layer>
      <layer name="helm" file="gfx/helm"><moves><move pos="5,0" show="0"/></moves></layer>
    </layers>
  </ani>
  <ani name="empty" frames="0"/>
</root>)";

void CheckCopies(const AniEditor& editor)
{
    for (const Ref<AnimationEntity>& player : editor.GetPlayers())
        if (player->GetLayers().size() != player->GetAnimation()->layers.size())
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureEngine& engine = PictureEngine::Installed();
    CoreServices::SetLog(&Quiet);
    engine.files.clear();
    engine.files[u"data/animations.xml"] = kAnimations;
    // The engine's paths are lower-cased; the name as written is kept too.
    engine.files[u"data/AniEditor/template.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    engine.files[u"data/anieditor/template.xml"] = engine.files[u"data/AniEditor/template.xml"];

    std::vector<AniEditor::TemplateLayer> list;
    AniEditor::LoadTemplate(list);

    Ref<AniEditor> editor(new AniEditor());
    const int32_t keys[] = {AniEditor::kKeyA,
                            AniEditor::kKeyRight,
                            AniEditor::kKeyBracketClose,
                            AniEditor::kKeyPadPlus,
                            AniEditor::kKeyInsert,
                            AniEditor::kKeyEnd,
                            AniEditor::kKeyV,
                            '4'};
    for (size_t animation = 0; animation < editor->GetPlayers().size(); ++animation)
    {
        editor->InsertTemplateLayers();
        CheckCopies(*editor);
        editor->Draw();
        for (int32_t key : keys)
            editor->OnKey(key, 1);
        editor->SmoothFrames();
        editor->AdaptFromFirst();
        editor->CopyToAllFrames();
        editor->MoveLayersDown();
        editor->MoveLayersUp();
        editor->OnPointer(AniEditor::kPointerLeftDown, 10, 10);
        editor->OnPointer(AniEditor::kPointerDrag, 40, 40);
        editor->OnPointer(AniEditor::kPointerDrag, 80, 20);
        editor->OnPointer(AniEditor::kPointerLeftUp, 80, 20);
        editor->Draw();
        editor->Undo();
        editor->Undo();
        CheckCopies(*editor);
        editor->OnKey(AniEditor::kKeyPageUp, 1);
    }
    editor->Reload();
    editor = nullptr;
    Animator::ReleaseInstance();
    return 0;
}
