// Attachment entries of skins.
#include "Tarnex/libs/skeleton/Skin.h"

#include "Tarnex/libs/skeleton/Attachment.h"

namespace Skel
{
namespace
{
// Keeps attachments in a vector in insertion order, with a hash index from slot and name to vector
// position. Lookups return a reference, so a miss needs this lasting empty pointer.
const std::shared_ptr<Attachment> kNone;
} // namespace

void Skin::AddAttachment(int slotIndex, std::string name, std::shared_ptr<Attachment> attachment)
{
    const auto found = m_index.find(KeyView{slotIndex, name});
    if (found != m_index.end())
    {
        m_entries[found->second].attachment = std::move(attachment);
        return;
    }
    // The size before the push is the new entry's position; the key copies name before the next
    // line moves it.
    m_index.emplace(Key{slotIndex, name}, m_entries.size());
    m_entries.push_back({slotIndex, std::move(name), std::move(attachment)});
}

const std::shared_ptr<Attachment>& Skin::GetAttachment(int slotIndex, std::string_view name) const
{
    const auto found = m_index.find(KeyView{slotIndex, name});
    return found == m_index.end() ? kNone : m_entries[found->second].attachment;
}
} // namespace Skel
