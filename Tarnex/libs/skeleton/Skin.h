// A named set of attachments, each filed under a slot index and a name. Skins share attachments:
// a skin built from another holds the same attachment objects.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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
    std::string m_name;
    std::vector<Entry> m_entries;
};
} // namespace Skel
