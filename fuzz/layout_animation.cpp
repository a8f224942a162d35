// Fuzz target: layout animation files. The input is read as "data/animation.xml" is read: every
// child element of the document element is one animation named by the element. Each animation
// that loads is played on an object of a layout, forwards and reversed, at frame-sized steps, and
// stopped; then it is written out and read back twice: once the first reading has normalised the
// numbers, writing again must give the same text.
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimationRegistry.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
std::string Saved(const engLayoutAnimation& animation)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("anim");
    animation.SaveXml(root);
    return xml.ToString();
}

// The animation read back from its saved text, and saved again.
std::string Resaved(const std::string& text)
{
    engXml xml;
    engLayoutAnimation animation;
    if (xml.Parse(text.c_str()) && xml.GetRoot().IsValid())
        animation.LoadXml(xml.GetRoot(), "resaved");
    return Saved(animation);
}

void Play(engLayout& layout, const engLayoutAnimation& animation)
{
    engLayoutObject* object = layout.GetRoot();
    for (bool reverse : {false, true})
    {
        layout.AddAnimation(animation, reverse, object);
        for (int frame = 0; frame < 4 && layout.HasAnimations(); ++frame)
            layout.Update(frame == 3 ? 0.2f : 0.016f);
        layout.StopAllAnimations();
    }
    engRequest request;
    while (layout.PopRequest(request))
    {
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
        engLayoutAnimationRegistry::Instance();
        return engine;
    }();
    s_engine->files.clear();
    s_engine->files[u"Layouts/stage.xml"] =
        "<root><obj class=\"object\" name=\"target\" var=\"target\" center=\"10|20\"/></root>";

    engXml xml;
    if (!xml.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str()) || !xml.GetRoot().IsValid())
        return 0;
    engLayout layout("stage");
    for (engXmlNode element = xml.GetRoot().GetFirstChild(); element.IsValid(); element = element.GetNext())
    {
        std::unique_ptr<engLayoutAnimation> animation =
            engLayoutAnimationRegistry::ReadAnimation(element, element.GetName(), "fuzz");
        if (!animation)
            continue;
        Play(layout, *animation);
        // The round trip holds for text the game writes: a file without a declaration may hold
        // bytes that are not UTF-8 (in an easing name), which the XML reader does not read back
        // the same under the UTF-8 declaration of a saved file.
        const std::string first = Saved(*animation);
        bool utf8 = false;
        Utf8ToWideString(first, &utf8);
        if (!utf8)
            continue;
        const std::string second = Resaved(first);
        if (Resaved(second) != second)
            std::abort();
    }
    return 0;
}
