// Fuzz target: a package's resources, recipes, blocks and items documents (the input's four parts
// between lines "=====") built into the items editor's records. One record per resource element;
// no text key keeps a "%" at either end; no ingredient holds a separator.
// fuzz-link: game
#include "Source/Game/editor/EditorItemRecords.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string parts[4];
    size_t start = 0;
    for (size_t i = 0; i < 4 && start <= text.size(); ++i)
    {
        const size_t end = i < 3 ? text.find("\n=====\n", start) : std::string::npos;
        parts[i] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 7;
    }
    engXml documents[4];
    for (size_t i = 0; i < 4; ++i)
        if (!documents[i].Parse(parts[i].c_str()) || documents[i].GetRoot().IsNull())
        {
            documents[i].Clear();
            documents[i].AddDeclaration("root");
        }
    EditorPropertySet sizeRow;
    sizeRow.key = "size";
    sizeRow.mark = EditorPropertySet::kMarkAttribute;
    EditorPropertySet flag;
    flag.key = "solid";
    flag.mark = EditorPropertySet::kMarkAttribute;
    flag.kind = EditorPropertySet::kCheck;
    flag.default_value = "false";
    std::vector<EditorResourceData> records;
    EditorItemRecords::BuildRecords(documents[0], documents[1], documents[2], documents[3], {sizeRow}, {flag},
                                    {sizeRow, flag}, records);
    size_t resources = 0;
    for (engXmlNode e = documents[0].GetRoot().GetChild("resource"); e.IsValid(); e = e.GetNextNamed("resource"))
        ++resources;
    fuzzsupport::Check(records.size() == resources);
    for (const EditorResourceData& record : records)
    {
        for (const std::string* key : {&record.titleKey, &record.descKey})
            fuzzsupport::Check(key->empty() || (key->front() != '%' && key->back() != '%'));
        for (const std::string& ingredient : record.texts)
            fuzzsupport::Check(ingredient.find_first_of(",-") == std::string::npos);
    }
    return 0;
}
