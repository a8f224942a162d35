// The frame-animation editor's model: its making and ending, the play step, Save and Reload, the
// template file and the insertion of template layers.
#include "Source/Game/tools/AniEditor.h"

#include "Source/Game/render/Animator.h"
#include "Source/Game/render/MaskSprite.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engXml.h"

#include <algorithm>
#include <string_view>

namespace
{
// Holds the editor's data and the operations that change whole animations. The constructor makes
// the catalogue first and then one player for each of its animations, and m_currentAnimation picks
// the player the other methods work on. A layer exists twice, in the player's working list and in
// the animation's saved list, and the two are matched by index alone, so code that inserts or
// moves a layer must do the same in both. Template layers pass from ReadTemplate through
// LoadTemplate to InsertTemplateLayers, which adds them to both lists.
bool SameIgnoringCase(const String& a, const std::string& b) { return EngStrCmp(a.c_str(), b.c_str(), false) == 0; }

// The index of the first layer whose name equals the text, letter case ignored; -1 when none.
int32_t FindLayerNamed(const std::vector<AnimationLayer>& layers, const std::string& name)
{
    for (size_t i = 0; i < layers.size(); ++i)
        if (SameIgnoringCase(layers[i].name, name))
            return static_cast<int32_t>(i);
    return -1;
}

// A template attribute's text, empty when it is missing.
std::string Text(const engXmlNode& node, const char* name)
{
    // A std::string must not be built from a null pointer, so a missing attribute is turned into
    // an empty text here.
    const char* text = node.GetAttributeText(name);
    return text ? std::string(text) : std::string();
}

// "x,y", or one number for both.
vec2f ParseScale(const std::string& text)
{
    // "2,3" gives (2, 3) and "1.5" gives (1.5, 1.5).
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
    {
        const float both = XmlParam::TextToFloat(text.c_str());
        return vec2f(both, both);
    }
    return vec2f(XmlParam::TextToFloat(text.substr(0, comma).c_str()),
                 XmlParam::TextToFloat(text.substr(comma + 1).c_str()));
}

// One entry per character: the digits 1 to 9 give their value, everything else 10.
std::vector<int32_t> ParseTemplateOrder(const std::string& text)
{
    std::vector<int32_t> order;
    order.reserve(text.size());
    // There is no separator: "120" gives 1, 2, 10, while "1,2" gives 1, 10, 2 because the comma
    // counts as an entry too.
    for (const char c : text)
        order.push_back(c >= '1' && c <= '9' ? c - '0' : 10);
    return order;
}
} // namespace

AniEditor::AniEditor()
{
    // The result is not kept because the new catalogue is reached through Animator::Instance,
    // which the next line already uses; the order of the two matters.
    new Animator(true);
    for (const Ref<Animation>& animation : Animator::Instance()->GetAnimations())
        m_players.emplace_back(new AnimationEntity(animation.Get()));
    // Without an engine m_background stays -1, which Draw and the destructor both take as no
    // picture.
    if (IEngine* engine = engGetEngine())
        m_background = engine->CreateImage(Utf8ToWideString(kBackgroundImage).c_str(), 0);
    const vec2i screen = engGetScreenSize();
    // Measured once, at construction: a screen 1280 wide puts the list at x 1030.
    m_listPosition = vec2f(static_cast<float>(screen.x) - kListRightInset, kListTop);
    m_previewScale = kInitialPreviewScale;
}

AniEditor::~AniEditor()
{
    if (IEngine* engine = engGetEngine(); engine && m_background >= 0)
        engine->ReleaseImage(m_background);
}

void AniEditor::Update(float dt)
{
    if (!m_playing)
        return;
    if (AnimationEntity* player = GetCurrentPlayer())
        player->Update(dt);
}

AnimationEntity* AniEditor::GetCurrentPlayer() const
{
    // The index starts at 0, so an empty catalogue also ends here with null.
    if (m_currentAnimation < 0 || m_currentAnimation >= static_cast<int32_t>(m_players.size()))
        return nullptr;
    return m_players[static_cast<size_t>(m_currentAnimation)].Get();
}

int32_t AniEditor::GetCurrentLayerFrame() const
{
    const AnimationEntity* player = GetCurrentPlayer();
    if (!player || !player->GetAnimation())
        return -1;
    const std::vector<int32_t>& order = player->GetAnimation()->order;
    const int32_t position = player->GetOrderPosition();
    if (position < 0 || position >= static_cast<int32_t>(order.size()))
        return -1;
    // Order entries count from 1 and moves from 0. With the order 1, 2, 2, 3 and position 2, the
    // entry is 2 and the result is 1.
    return order[static_cast<size_t>(position)] - 1;
}

AnimationLayer* AniEditor::WorkingLayer(int32_t index) const
{
    AnimationEntity* player = GetCurrentPlayer();
    if (!player || index < 0)
        return nullptr;
    // The returned pointer points into the vector, so it must not be kept across an insertion such
    // as the one in InsertTemplateLayers.
    std::vector<AnimationLayer>& layers = player->GetEditableLayers();
    return index < static_cast<int32_t>(layers.size()) ? &layers[static_cast<size_t>(index)] : nullptr;
}

AnimationLayer* AniEditor::SavedLayer(int32_t index) const
{
    AnimationEntity* player = GetCurrentPlayer();
    Animation* animation = player ? player->GetAnimation() : nullptr;
    if (!animation || index < 0 || index >= static_cast<int32_t>(animation->layers.size()))
        return nullptr;
    return &animation->layers[static_cast<size_t>(index)];
}

// An edit needs both copies, so this succeeds only when the layer and its move exist in each of
// them. On false the two output pointers are left as they were, and callers must not use them.
bool AniEditor::Moves(int32_t index, int32_t layerFrame, AnimationMove*& working, AnimationMove*& saved) const
{
    AnimationLayer* a = WorkingLayer(index);
    AnimationLayer* b = SavedLayer(index);
    if (!a || !b || layerFrame < 0 || layerFrame >= static_cast<int32_t>(a->moves.size()) ||
        layerFrame >= static_cast<int32_t>(b->moves.size()))
        return false;
    working = &a->moves[static_cast<size_t>(layerFrame)];
    saved = &b->moves[static_cast<size_t>(layerFrame)];
    return true;
}

void AniEditor::Save()
{
    // The game's data folder may exist only in its pack: the file is then written into a folder of
    // that name on the disk, which the next start reads before the pack.
    if (IEngine* engine = engGetEngine())
    {
        const std::string file(Animator::kFile);
        const std::u16string folder = Utf8ToWideString(file.substr(0, file.rfind('/')));
        EngineFileInfo info;
        // A device and node of 0 together count as no folder on the disk, even though GetFileInfo
        // succeeded.
        if (!engine->GetFileInfo(folder.c_str(), &info) || (info.device == 0 && info.node == 0))
            engine->MakeFolder(folder.c_str());
    }
    // A failed write leaves the file as it was; nothing is shown either way.
    (void)Animator::Instance()->Save();
    // The records go whatever the write returned, so Undo does not reach back past a save.
    m_undoRecords.clear();
}

void AniEditor::Reload()
{
    AnimationEntity* player = GetCurrentPlayer();
    if (!player)
        return;
    // The Ref keeps the sprite alive through player->Reload, even if the layer that held it is
    // replaced; it must be taken before that call.
    Ref<Sprite> helm;
    if (const AnimationLayer* layer = player->FindLayer(kHelmLayer))
        helm = layer->sprite;
    player->Reload();
    player->SetLayerSprite(HashString(kHelmLayer), helm.Get());
    // Records name layers and frames by index, and these may no longer match what was read.
    // Records of the other animations are dropped as well.
    m_undoRecords.clear();
}

void AniEditor::ReadTemplate(engXmlNode root, std::vector<TemplateLayer>& list)
{
    list.clear();
    int32_t position = 0;
    for (engXmlNode node = root.GetChild("layer"); node.IsValid(); node = node.GetNext())
    {
        // Named elements are counted too, so a nameless third element becomes "layer3", not
        // "layer1".
        ++position;
        TemplateLayer layer;
        layer.details = HashString(Text(node, "details"));
        const char* name = node.GetAttributeText("name");
        layer.name = HashString(name ? std::string(name) : "layer" + std::to_string(position));
        layer.file = Text(node, "file");
        layer.mask = Text(node, "mask");
        // A missing scale leaves -1, -1, which InsertTemplateLayers takes as a request for the
        // bound layer's scale.
        if (const char* scale = node.GetAttributeText("scale"))
            layer.scale = ParseScale(scale);
        node.GetAttributeInt("frames", layer.frames);
        layer.after = Text(node, "after");
        layer.before = Text(node, "before");
        layer.order = ParseTemplateOrder(Text(node, "order"));
        list.push_back(std::move(layer));
    }
}

void AniEditor::LoadTemplate(std::vector<TemplateLayer>& list)
{
    list.clear();
    engXml document;
    // The list is already empty at this point, so a failed load makes the insertion do nothing.
    if (!document.LoadFile(std::string(kTemplateFile)))
        return;
    ReadTemplate(document.GetRoot(), list);
}

void AniEditor::InsertTemplateLayers()
{
    AnimationEntity* player = GetCurrentPlayer();
    Animation* animation = player ? player->GetAnimation() : nullptr;
    if (!animation)
        return;
    std::vector<TemplateLayer> templates;
    LoadTemplate(templates);
    std::vector<AnimationLayer>& working = player->GetEditableLayers();
    // The lists are searched anew for each template, so one template can be placed next to, or
    // take its details from, a layer inserted before it.
    for (const TemplateLayer& t : templates)
    {
        std::vector<AnimationLayer>& layers = animation->layers;
        // This points into animation->layers, and the insertion below may move that storage, so
        // everything needed from it is copied before then.
        const AnimationLayer* bound = nullptr;
        for (const AnimationLayer& layer : layers)
            if (layer.nameHash == t.details.Hash() &&
                EngStrCmp(layer.name.c_str(), t.details.Text().c_str(), false) == 0)
            {
                bound = &layer;
                break;
            }

        size_t place = layers.size();
        int32_t found = -1;
        // A given "after" wins over "before", and if its name is not found the layer goes to the
        // end. With layers a, b, c, "after" a gives place 1. Two templates in a row with that same
        // "after" end up in reverse order: a, second, first, b.
        if (!t.after.empty())
        {
            found = FindLayerNamed(layers, t.after);
            if (found >= 0)
                ++found;
        }
        else if (!t.before.empty())
            found = FindLayerNamed(layers, t.before);
        if (found >= 0 && static_cast<size_t>(found) < layers.size())
            place = static_cast<size_t>(found);

        AnimationLayer layer;
        layer.name = t.name.Text();
        layer.nameHash = t.name.Hash();
        // A value in the template comes first, then the bound layer's, then a plain default. The
        // same pattern decides the order and the scale below.
        layer.frames = t.frames >= 1 ? t.frames : (bound ? bound->frames : 1);
        layer.show = bound ? bound->show : false;
        layer.mirror = bound ? bound->mirror : false;
        layer.preview = false;
        layer.height = 0.0f;
        layer.order = !t.order.empty() ? t.order : (bound ? bound->order : std::vector<int32_t>());
        layer.file = t.file;
        layer.mask = t.mask;
        layer.sprite = Ref<Sprite>(MaskSprite::Create(t.file, t.mask));
        // Only x decides: a template scale of 0 or less in x is ignored along with its y.
        if (t.scale.x > 0.0f)
        {
            layer.scaleX = t.scale.x;
            layer.scaleY = t.scale.y;
        }
        else if (bound)
        {
            layer.scaleX = bound->scaleX;
            layer.scaleY = bound->scaleY;
        }
        else
            layer.scaleX = layer.scaleY = 1.0f;
        if (bound)
            layer.moves = bound->moves;

        // The working copy gets a sprite of its own, as the player's copies have.
        AnimationLayer copy = layer;
        copy.sprite = Sprite::Create(layer.sprite.Get());
        // The copy has to be made before this line, since the layer is moved from here.
        layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(place), std::move(layer));
        // With lists of equal length this is the same index, which keeps the two copies paired for
        // Moves. The minimum only matters if the working list is shorter, where place could lie
        // past its end.
        const size_t workingPlace = std::min(place, working.size());
        working.insert(working.begin() + static_cast<std::ptrdiff_t>(workingPlace), std::move(copy));
    }
}
