// Reading an item template element.
#include "Source/Game/items/Item.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayout.h"

#include <algorithm>

namespace
{
// Two numbers separated by ',' (one number gives both; no pieces give 0, 0; no attribute 1, 1),
// each below 30 counted in cells of 60.
vec2f ReadItemSize(engXmlNode element)
{
    // Stays as it is when the attribute is absent, and the scaling below then makes it one cell,
    // 60 by 60.
    vec2f size(1.0f, 1.0f);
    if (const char* text = element.GetAttributeText("size"))
    {
        String lower(text);
        lower.ToLower();
        std::vector<String> pieces;
        lower.Split(',', pieces);
        size = pieces.empty() ? vec2f(0.0f, 0.0f)
                              : vec2f(XmlParam::TextToFloat(pieces[0].c_str()),
                                      XmlParam::TextToFloat(pieces[pieces.size() > 1 ? 1 : 0].c_str()));
    }
    // Each component is judged alone: "2" becomes 120 by 120, "1,45" becomes 60 by 45, and 30 is
    // already taken as world units.
    for (float* v : {&size.x, &size.y})
        if (*v < 30.0f)
            *v *= 60.0f;
    return size;
}

// A file named by a template stays inside the game's folders; another is logged and read as none.
String InsideOnly(const String& path, const char* what)
{
    // An empty path means that no file was named, so it passes without a log line.
    if (path.empty() || PathUtils::IsRelativeInside(std::string_view(path.c_str())))
        return path;
    CoreServices::Log(CoreServices::kWarning,
                      std::string("items: ") + what + " \"" + path.c_str() + "\" leaves its folder, ignored");
    return String();
}
} // namespace

// An absent attribute writes its default, so the scalar fields read here keep nothing from an
// earlier load; tags, images, sounds, states and parts are emptied before they are filled. The mod
// name is read first because the picture paths are expanded with it.
void Item::LoadFromXml(engXmlNode element)
{
    const String mod = XmlParam::GetString(element, "mod", String());
    name = HashString(XmlParam::GetString(element, "name", String()));
    gameObject = XmlParam::GetString(element, "gameobject", String());
    properties.Parse(element);
    // The check runs on the expanded path, so a mod name cannot lead the result out of the folder
    // either.
    imagePath = InsideOnly(ModSystem::ExpandModPath(mod, XmlParam::GetString(element, "file", String())), "file");
    size = ReadItemSize(element);
    light = static_cast<uint8_t>(XmlParam::GetInt(element, "light", 0));
    lightIntensity = XmlParam::GetFloat(element, "light_intensity", 1.0f);
    // The element does not give the block index, so loading puts it back to none.
    blockIndex = -1;
    spawn = XmlParam::GetString(element, "spawn", String());
    effect = XmlParam::GetString(element, "effect", String());
    effectScale = XmlParam::GetFloat(element, "effect_scale", 1.0f);
    animation = XmlParam::GetString(element, "animation", String());
    spine = XmlParam::GetString(element, "spine", String());
    spineAni = XmlParam::GetString(element, "spine_ani", String());
    spineSkin = XmlParam::GetString(element, "spine_skin", String());
    layout = InsideOnly(XmlParam::GetString(element, "layout", String()), "layout");
    loadedAnimation = nullptr;
    loadedSkeleton = nullptr;
    // Only the exact text "down" sets this; another value counts the same as no attribute.
    alignDown = XmlParam::GetString(element, "align", String()) == "down" ? 1 : 0;
    drawToChunks = XmlParam::GetBool(element, "draw_to_chunks", false) ? 1 : 0;
    tags.clear();
    std::vector<String> pieces;
    XmlParam::GetString(element, "tags", String()).Split(',', pieces);
    // Only the hash of a tag is kept, so a lookup has to hash its text with HashName too.
    for (const String& tag : pieces)
        tags.push_back(HashName(std::string_view(tag.c_str())));
    behaviours.Load(element.GetChild("behaviours"));
    wrapper.Load(element.GetChild("wrapper"));
    thisTemplate.Load(element.GetChild("this"));
    images.clear();
    AddImage(imagePath);
    for (engXmlNode image = engXmlNode(element).FindByPath("images").GetChild("image"); image.IsValid();
         image = image.GetNextNamed("image"))
        AddImage(InsideOnly(ModSystem::ExpandModPath(mod, XmlParam::GetString(image, "file", String())), "image"));
    for (engXmlNode param = engXmlNode(element).FindByPath("params").GetChild("param"); param.IsValid();
         param = param.GetNextNamed("param"))
        params[HashString(XmlParam::GetString(param, "name", String()))] =
            XmlParam::GetString(param, "value", String());
    sounds.clear();
    for (engXmlNode node = engXmlNode(element).FindByPath("sounds").GetChild("sound"); node.IsValid();
         node = node.GetNextNamed("sound"))
        sounds.push_back({XmlParam::GetString(node, "name", String()), XmlParam::GetString(node, "play", String()),
                          XmlParam::GetString(node, "on_event", String())});
    states.clear();
    for (engXmlNode node = engXmlNode(element).FindByPath("states").GetChild("state"); node.IsValid();
         node = node.GetNextNamed("state"))
    {
        const HashString stateName(XmlParam::GetString(node, "name", String()));
        auto found = std::find_if(states.begin(), states.end(),
                                  [&](const State& state) { return state.name.Hash() == stateName.Hash(); });
        // The reference may point into a vector that grows with the next new state, so it must not
        // be kept beyond this pass of the loop.
        State& state = found != states.end() ? *found : states.emplace_back();
        state.name = stateName;
        state.loop = XmlParam::GetBool(node, "loop", false) ? 1 : 0;
        state.next = HashString(XmlParam::GetString(node, "next_state", String()));
        // The state's animation is the parameter of its name, replacing a parameter given before.
        params[stateName] = XmlParam::GetString(node, "ani", String());
    }
    parts.clear();
    const engXmlNode partsNode = engXmlNode(element).FindByPath("parts");
    partsComplete = partsNode.IsValid() ? XmlParam::GetString(partsNode, "complete", String()) : String();
    for (engXmlNode node = partsNode.GetChild("part"); node.IsValid(); node = node.GetNextNamed("part"))
    {
        // The resource name is resolved to an index right here, so the resource definitions have
        // to be loaded before the items. A part whose resource is not found is still listed, with
        // -1.
        const VoduvResource* resource =
            VoduvResource::FindByName(HashString(XmlParam::GetString(node, "resource", String())));
        parts.push_back({XmlParam::GetString(node, "name", String()), resource ? resource->index : -1, 0});
    }
}

bool Item::Precache()
{
    if (!precacheEnabled || precached)
        return true;
    bool loaded = false;
    // A named frame animation takes precedence: when both names are set, the skeleton is not
    // looked up, whether or not the animation is found.
    if (!animation.empty() && !loadedAnimation)
    {
        // A missing Animator counts as a failed load and switches the precache off, so the first
        // call must wait until the animator exists. The same holds for the skeletons below.
        if (Animator* animator = Animator::InstanceIfExists())
            loadedAnimation = animator->Find(HashString(animation));
        loaded = loadedAnimation != nullptr;
    }
    else if (!spine.empty() && !loadedSkeleton)
    {
        if (SpineAnimator* skeletons = SpineAnimator::InstanceIfExists())
            loadedSkeleton = skeletons->FindResource(HashString(spine));
        loaded = loadedSkeleton != nullptr;
    }
    else
        return true;
    if (!loaded)
    {
        precacheEnabled = 0;
        return false;
    }
    precached = 1;
    return true;
}

void Item::AddImage(const String& path)
{
    // A path refused by InsideOnly arrives here empty and simply adds no picture.
    if (path.empty())
        return;
    if (qoMPImage* image = qoMPImage::Create(path))
        images.emplace_back(image);
}

bool Item::HasProperty(int32_t property) const { return properties.Has(1, property); }

String Item::GetParam(const HashString& key) const
{
    // Find leaves the parameters unchanged when the key is missing, and the caller gets its own
    // copy of the text.
    const String* value = params.Find(key);
    return value ? *value : String();
}

Item::Item() = default;
// Defined here and not in the header, because destroying the picture references needs the full
// qoMPImage type, which the header only declares.
Item::~Item() = default;

void Item::LoadLayout()
{
    if (loadedLayout || layout.empty())
        return;
    // Stored before it is known whether the document loads, because the check at the top takes a
    // stored layout as the sign that the attempt was made.
    loadedLayout = std::make_shared<engLayout>(std::string(layout));
    // The root is asked for only when the document loaded. Without a root, layoutSize keeps the
    // value it had.
    if (const engLayoutObject* root = loadedLayout->IsLoaded() ? loadedLayout->GetRoot() : nullptr)
    {
        loadedLayout->LoadAll();
        layoutSize = root->GetSize();
    }
}
