// Creation of instances by class name: creators keyed by the hash of the name (so letter case is
// ignored), and the registered name of each class for whatever stores class names in files.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"

#include <map>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

template <class Base>
class ClassFactory
{
public:
    using Creator = Base* (*)();

    // A later registration under a name of the same hash replaces the creator; the entry keeps
    // the text it was first registered with. Returns true.
    bool Register(const char* name, Creator creator)
    {
        m_creators[HashString(name)] = creator;
        return true;
    }

    // A new instance owned by the caller; null when no creator is registered under the hash.
    Base* Create(const HashString& name) const
    {
        auto it = m_creators.find(name);
        return it != m_creators.end() && it->second ? it->second() : nullptr;
    }

    // True when a creator is registered under the hash.
    bool IsRegistered(const HashString& name) const
    {
        auto it = m_creators.find(name);
        return it != m_creators.end() && it->second;
    }

    // Remembers the name a class is registered under.
    void BindClassName(const std::type_info& type, const char* name) { m_classNames[std::type_index(type)] = name; }
    // The name the exact class is registered under; empty for a class without registration.
    const String& ClassNameOf(const std::type_info& type) const
    {
        static const String s_none;
        auto it = m_classNames.find(std::type_index(type));
        return it != m_classNames.end() ? it->second : s_none;
    }

    // Every registered name, in the order of their hashes.
    std::vector<String> GetNames() const
    {
        std::vector<String> names;
        names.reserve(m_creators.size());
        for (const auto& entry : m_creators)
            names.push_back(entry.first.Text());
        return names;
    }

private:
    std::map<HashString, Creator> m_creators;
    std::unordered_map<std::type_index, String> m_classNames;
};
