// A named set of attachments, each filed under a slot index and a name. Skins share attachments:
// a skin built from another holds the same attachment objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Skel
{
class Attachment;

class Skin
{
public:
    struct Entry
    {
        int slotIndex;
        std::string name;
        std::shared_ptr<Attachment> attachment;
    };

    explicit Skin(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    // Adds an entry after the others; an entry of the same slot and name is replaced in place.
    void AddAttachment(int slotIndex, std::string name, std::shared_ptr<Attachment> attachment);
    // The attachment filed under the slot and name; an empty pointer when there is none.
    const std::shared_ptr<Attachment>& GetAttachment(int slotIndex, std::string_view name) const;
    // The entries in the order they were added.
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    // The index finds an entry by slot and name in constant time (skins from mods may be large),
    // looked up with a view of the name so that no key string is built.
    struct Key
    {
        int slotIndex;
        std::string name;
    };
    struct KeyView
    {
        int slotIndex;
        std::string_view name;
    };
    struct KeyHash
    {
        using is_transparent = void;
        size_t operator()(const KeyView& key) const
        {
            return std::hash<std::string_view>()(key.name) ^
                   (static_cast<size_t>(key.slotIndex) * 0x9e3779b97f4a7c15ull);
        }
        size_t operator()(const Key& key) const { return (*this)(KeyView{key.slotIndex, key.name}); }
    };
    struct KeyEqual
    {
        using is_transparent = void;
        static KeyView View(const Key& key) { return {key.slotIndex, key.name}; }
        static KeyView View(const KeyView& key) { return key; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return View(a).slotIndex == View(b).slotIndex && View(a).name == View(b).name;
        }
    };

    std::string m_name;
    std::vector<Entry> m_entries;
    std::unordered_map<Key, size_t, KeyHash, KeyEqual> m_index;
};
} // namespace Skel
