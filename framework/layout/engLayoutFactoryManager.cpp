// The layout factory registry: self-registered classes, standard type names first.
#include "framework/layout/engLayoutFactoryManager.h"

#include "core/HashString.h"

#include <string>
#include <utility>

namespace
{
// A class waiting for the registry: the type name is needed to sort it, and make is not called
// until the registry is built.
struct PendingClass
{
    std::string typeName;
    engLayoutFactoryManager::MakeFactory make;
};

// Classes that registered before the registry existed, in registration order. A function-local
// static, so that registrations from any source file find it built whatever the start-up order.
std::vector<PendingClass>& Pending()
{
    static std::vector<PendingClass> s_pending;
    return s_pending;
}

// Returns the pointer by reference so that Instance can fill it in, while AddClass can look at it
// without creating the registry.
engLayoutFactoryManager*& Existing()
{
    static engLayoutFactoryManager* s_instance = nullptr;
    return s_instance;
}
} // namespace

// The order sets the factory indexes: with only "bar", "text" and a class of another name pending,
// "text" gets 0, "bar" 1 and the other 2.
const char* const engLayoutFactoryManager::kStandardTypes[15] = {
    "object",   "text",   "input",  "image",   "button", "bar",   "effect", "group",
    "checkbox", "slider", "target", "arrange", "scroll", "sound", "spine",
};

engLayoutFactoryManager* engLayoutFactoryManager::Instance()
{
    engLayoutFactoryManager*& instance = Existing();
    if (!instance)
        instance = new engLayoutFactoryManager();
    return instance;
}

engLayoutFactoryManager::engLayoutFactoryManager()
{
    std::vector<PendingClass>& pending = Pending();
    std::vector<bool> done(pending.size(), false);
    // The standard names first, in their fixed order, whatever order the classes registered in.
    for (const char* standard : kStandardTypes)
        for (size_t i = 0; i < pending.size(); ++i)
            if (!done[i] && HashName(pending[i].typeName) == HashName(standard))
            {
                // The inner loop does not stop at a match, so of two classes with the same name
                // the later one replaces the earlier.
                Register(pending[i].make());
                done[i] = true;
            }
    for (size_t i = 0; i < pending.size(); ++i)
        if (!done[i])
            Register(pending[i].make());
}

bool engLayoutFactoryManager::AddClass(const char* typeName, MakeFactory make)
{
    // Asks Existing() and not Instance(): creating the registry here would fix the order before
    // the remaining classes have registered.
    if (engLayoutFactoryManager* instance = Existing())
        instance->Register(make());
    else
        Pending().push_back({typeName, make});
    return true;
}

// Takes ownership of the factory; null is ignored.
void engLayoutFactoryManager::Register(engLayoutFactory* factory)
{
    if (!factory)
        return;
    std::unique_ptr<engLayoutFactory> owned(factory);
    const int index = IndexOf(owned->GetTypeName());
    if (index >= 0)
    {
        // The replacement keeps the index of the old factory, which is destroyed here, so pointers
        // to it from Find or GetFactory end with it.
        m_factories[static_cast<size_t>(index)] = std::move(owned);
        return;
    }
    // The size before push_back is the index the new factory is about to get.
    m_index[HashName(owned->GetTypeName())] = static_cast<int>(m_factories.size());
    m_factories.push_back(std::move(owned));
}

int engLayoutFactoryManager::IndexOf(std::string_view typeName) const
{
    // The map is keyed by the hash alone, so names with equal hashes count as the same type.
    auto it = m_index.find(HashName(typeName));
    return it == m_index.end() ? -1 : it->second;
}

engLayoutFactory* engLayoutFactoryManager::Find(std::string_view typeName) const
{
    return GetFactory(IndexOf(typeName));
}

engLayoutFactory* engLayoutFactoryManager::GetFactory(int index) const
{
    // Also catches the -1 of IndexOf, which is how Find returns null for an unknown name.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_factories[static_cast<size_t>(index)].get();
}
