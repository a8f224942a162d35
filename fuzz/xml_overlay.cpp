// Fuzz target: two XML documents (split at the first zero byte) overlaid the way mod data files
// are, then read as creature definitions with "from" inheritance the way the game indexes them.
#include "core/IXmlDataSource.h"
#include "core/XmlLoader.h"
#include "core/XmlOverlay.h"
#include "core/XmlText.h"

#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace
{
// Hands the loader the documents of the current input as its two data kinds.
class InputSource : public IXmlDataSource
{
public:
    bool LoadFile(const String&, TiXmlDocument&) override { return false; }
    void LoadMerged(int kind, TiXmlDocument& doc) override { doc = kind == kCreatures ? creatures : templates; }

    TiXmlDocument creatures;
    TiXmlDocument templates;
};

InputSource* Source()
{
    static InputSource* s_source = [] {
        auto source = std::make_shared<InputSource>();
        IXmlDataSource::Install(source);
        return source.get();
    }();
    return s_source;
}

XmlLoader* Loader()
{
    // Counted and registered as the current loader; held for the whole run.
    static XmlLoader* s_loader = new XmlLoader();
    return s_loader;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the overlay flags; the rest holds the two documents.
    const bool appendAll = data[0] & 1;
    const bool stamped = data[0] & 2;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t split = bytes.find('\0');
    const std::string_view first = bytes.substr(0, split);
    const std::string_view second = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

    InputSource* source = Source();
    std::string error;
    if (!XmlText::Parse(source->creatures, first, error))
        return 0;
    if (XmlText::Parse(source->templates, second, error))
        XmlOverlay::Merge(source->creatures.RootElement(), source->templates.RootElement(),
                          String(stamped ? "fuzz_mod" : ""), appendAll);
    // The merged document as creature definitions: every "from" resolved, circles included.
    Loader()->Load();
    source->creatures.Clear();
    source->templates.Clear();
    return 0;
}
