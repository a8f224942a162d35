// The registry of layout factories: the type names of layout files, case-insensitive, mapped to
// the classes that make their objects.
//
// Each class registers itself with one line next to its definition, in its own source file:
//     ENG_LAYOUT_CLASS(engLayoutButton, "button");
// The line runs at program start and puts the class on a list; the registry, built on first use,
// registers the listed classes, the fifteen standard type names first in their fixed order. The
// framework is a static library and the linker keeps only the archive members a program
// references, which would silently drop the registration of a class no code names: every
// program therefore links the framework archive whole (framework/CMakeLists.txt).
#pragma once

#include "framework/layout/engLayoutFactory.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class engLayoutFactoryManager
{
public:
    // A registered class's factory maker.
    using MakeFactory = engLayoutFactory* (*)();

    // Created on first use with every registered class; lives until the process ends.
    static engLayoutFactoryManager* Instance();

    // Takes ownership. A type name that is registered already keeps its position in the array
    // and gets the new factory; the old one is destroyed.
    void Register(engLayoutFactory* factory);
    // Position of the type name's factory, -1 when none (an empty name has none).
    int IndexOf(std::string_view typeName) const;
    // Null when none.
    engLayoutFactory* Find(std::string_view typeName) const;
    int GetCount() const { return static_cast<int>(m_factories.size()); }
    engLayoutFactory* GetFactory(int index) const;

    // The registration behind ENG_LAYOUT_CLASS; answers true so that it can initialise a static.
    // After the registry exists the class is registered at once.
    static bool AddClass(const char* typeName, MakeFactory make);

    // The standard type names in registration order.
    static const char* const kStandardTypes[15];

private:
    engLayoutFactoryManager();

    std::vector<std::unique_ptr<engLayoutFactory>> m_factories;
    // Hash of the type name (lower-cased djb2) to the position in m_factories.
    std::map<uint32_t, int> m_index;
};

#define ENG_LAYOUT_CLASS_JOIN2(a, b) a##b
#define ENG_LAYOUT_CLASS_JOIN(a, b) ENG_LAYOUT_CLASS_JOIN2(a, b)
// Registers the layout class CLASS under the type name TYPE_NAME (a string literal).
#define ENG_LAYOUT_CLASS(CLASS, TYPE_NAME) \
    [[maybe_unused]] static const bool ENG_LAYOUT_CLASS_JOIN(s_layoutClass_, CLASS) = \
        engLayoutFactoryManager::AddClass( \
            TYPE_NAME, []() -> engLayoutFactory* { return new engLayoutFactoryConcrete<CLASS>(TYPE_NAME); })
