// Attachment entries of skins.
#include "Tarnex/libs/skeleton/Skin.h"

#include "Tarnex/libs/skeleton/Attachment.h"

namespace Skel
{
namespace
{
const std::shared_ptr<Attachment> kNone;
} // namespace

void Skin::AddAttachment(int slotIndex, std::string name, std::shared_ptr<Attachment> attachment)
{
    for (Entry& entry : m_entries)
    {
        if (entry.slotIndex == slotIndex && entry.name == name)
        {
            entry.attachment = std::move(attachment);
            return;
        }
    }
    m_entries.push_back({slotIndex, std::move(name), std::move(attachment)});
}

const std::shared_ptr<Attachment>& Skin::GetAttachment(int slotIndex, std::string_view name) const
{
    for (const Entry& entry : m_entries)
    {
        if (entry.slotIndex == slotIndex && entry.name == name)
            return entry.attachment;
    }
    return kNone;
}
} // namespace Skel
