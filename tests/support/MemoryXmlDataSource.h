// An XML data source held in memory, for tests of the core's data readers: single files by path
// and the merged documents of data kinds by kind number.
#pragma once

#include "core/IXmlDataSource.h"

#include <tinyxml.h>

#include <map>
#include <string>

namespace testsupport
{
class MemoryXmlDataSource : public IXmlDataSource
{
public:
    bool LoadFile(const String& path, TiXmlDocument& doc) override
    {
        auto it = files.find(path);
        if (it == files.end())
            return false;
        doc.Parse(it->second.c_str());
        return doc.RootElement() != nullptr;
    }
    void LoadMerged(int kind, TiXmlDocument& doc) override
    {
        auto it = kinds.find(kind);
        if (it != kinds.end())
            doc.Parse(it->second.c_str());
    }

    // The text of each file that LoadFile finds.
    std::map<std::string, std::string> files;
    // The merged text of each data kind that LoadMerged hands out.
    std::map<int, std::string> kinds;
};
} // namespace testsupport
