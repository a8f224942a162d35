// Stand-in for the engine's resource registry while it is not there yet: open files by handle.
// Handles count up from 1000 and are never reused, as the registry's do; it does not yet share
// its numbers with the engine's other resources.
#pragma once

#include "Tarnex/src/IO/File.h"

#include <map>
#include <memory>
#include <string_view>

namespace Tarnex
{
class FileRegistry
{
public:
    static constexpr int kFirstHandle = 1000;

    int Register(std::shared_ptr<File> file, std::u16string_view, int32_t = 0, int = -1)
    {
        if (!file)
            return -1;
        m_files[m_next] = std::move(file);
        return m_next++;
    }
    bool IsType(int handle, int type) const { return type == File::kResourceType && m_files.count(handle) != 0; }
    bool Release(int handle) { return m_files.erase(handle) != 0; }
    template <class T>
    std::shared_ptr<T> GetAs(int handle) const
    {
        auto it = m_files.find(handle);
        return it == m_files.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }

private:
    std::map<int, std::shared_ptr<File>> m_files;
    int m_next = kFirstHandle;
};
} // namespace Tarnex
