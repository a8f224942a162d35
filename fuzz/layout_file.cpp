// Fuzz target: layout files. The input is "Layouts/fuzz.xml", loaded as a screen the way a dialog
// loads its layout, then served as its owner serves it for a frame (update, draw, pointer and key
// input, lookups, requests, an animation, the event queue, a copy). The document is then written
// out and read back twice: once the first reading has normalised the numbers, writing again
// must give the same text (for text that is UTF-8).
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// The text Save writes for the document.
std::string Saved(engLayout& layout)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("root");
    root.SetAttribute2f("size", layout.GetSize().x, layout.GetSize().y);
    layout.SaveXml(root);
    return xml.ToString();
}

// Loads the text as the layout "name" and gives what it saves.
std::string Resaved(MemoryFileEngine& engine, const char* name, const std::string& text)
{
    engine.files[u"Layouts/" + Utf8ToWideString(name) + u".xml"] = text;
    engLayout layout(name);
    return Saved(layout);
}

void ServeOneFrame(engLayout& layout)
{
    layout.Update(0.016f);
    layout.Draw();
    const vec2i points[] = {{0, 0}, {640, 360}, {25, 25}, {-3, 7000}};
    for (const vec2i& p : points)
    {
        layout.HandleInput(engLayoutObject::kMove, p);
        layout.HandleInput(engLayoutObject::kLeftDown, p);
        layout.HandleInput(engLayoutObject::kLeftUp, p);
        layout.HandleInput(engLayoutObject::kWheel, p);
    }
    layout.HandleKey(13, 1);
    layout.HandleChar('a');

    engLayoutObject* root = layout.GetRoot();
    const std::string var = root ? root->GetVar() : std::string();
    layout.ThrowRequest(engLayoutObject::kRequestPosition, var, engRequestParam::FromTextC("10"));
    layout.ThrowRequest(engLayoutObject::kRequestAlpha, var, engRequestParam(0.5f));
    layout.ThrowRequest(engLayoutObject::kRequestCustom, var, engRequestParam::FromTextC("x"));
    layout.FindObject(var);
    layout.SetFocus(var);

    engLayoutAnimation animation;
    animation.AddTrack(engLayoutAnimation::kEvent)->SetDelay(0.01f);
    layout.AddAnimation(animation, false, root);
    layout.Update(0.05f);
    layout.Update(0.05f);

    std::vector<std::string> resources;
    layout.CollectResources(resources);
    layout.RefreshTexts();
    engRequest request;
    while (layout.PopRequest(request))
    {
        std::string text;
        request.value.ToString(text);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        // The log swallows every line while no application runs: the fuzzer's output stays clean.
        engLog::Instance();
        return engine;
    }();
    s_engine->files.clear();
    s_engine->files[u"Layouts/fuzz.xml"] = std::string(reinterpret_cast<const char*>(data), size);

    std::string first;
    {
        engLayout layout("fuzz");
        ServeOneFrame(layout);
        std::unique_ptr<engLayoutObject> copy(layout.Clone());
        ServeOneFrame(static_cast<engLayout&>(*copy));
        first = Saved(layout);
    }
    // The round trip holds for text the game writes: a file without a declaration may hold bytes
    // that are not UTF-8, which the XML reader does not read back the same under the UTF-8
    // declaration of a saved file (it takes the byte after a broken sequence into it).
    bool utf8 = false;
    Utf8ToWideString(first, &utf8);
    if (!utf8)
        return 0;
    const std::string second = Resaved(*s_engine, "second", first);
    const std::string third = Resaved(*s_engine, "third", second);
    if (second != third)
        std::abort();
    return 0;
}
