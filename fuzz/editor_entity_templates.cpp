// Fuzz target: the entity templates of the items editor ("data/editor/entity_behaviours.xml") as
// the editor reads them at start, each then applied to an entity that names it. The list starts
// with the empty template; applying one leaves exactly one property value named after it.
// fuzz-link: game
#include "Source/Game/editor/PropertySchemas.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engImage.h"
#include "framework/engXml.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
MemoryFileEngine* Engine()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        engine->files[u"gfx/items/door.png"] = "x";
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine()->files[u"data/editor/entity_behaviours.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    std::vector<EditorEntityTemplate> templates;
    PropertySchemas::LoadEntityTemplates("data/editor/entity_behaviours.xml", "fuzzmod", templates);
    Check(!templates.empty() && templates.front().name.empty() && templates.front().params.empty());
    for (const EditorEntityTemplate& chosen : templates)
    {
        engXml document;
        document.Parse("<item><params/><states/><images/><sounds/></item>");
        EditorEntityInstance entity;
        entity.itemElement = document.GetRoot();
        entity.templateName = chosen.name;
        EditorPropertyData old;
        old.name = chosen.name;
        entity.entityProperties = {old, old};
        PropertySchemas::ApplyEntityTemplate(templates, entity, "fuzzmod");
        Check(std::count_if(entity.entityProperties.begin(), entity.entityProperties.end(),
                            [&](const EditorPropertyData& value) { return value.name == chosen.name; }) == 1);
        // The first template of the name is the one applied.
        const auto first = std::find_if(templates.begin(), templates.end(),
                                        [&](const EditorEntityTemplate& t) { return t.name == chosen.name; });
        Check(entity.images.size() == first->images.size() && entity.params.size() == first->params.size());
        for (EditorEntityImage& image : entity.images)
        {
            Check(image.image != nullptr);
            delete image.image;
        }
    }
    PropertySchemas::ReleaseTemplateImages(templates);
    return 0;
}
