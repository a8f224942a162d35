// The dwarf's messages to the other players.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"

#include <bit>
#include <cstring>

namespace
{
void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

std::array<uint8_t, Worker::kSkillsMessageSize> Worker::BuildSkillsMessage(uint64_t networkId,
                                                                           const std::vector<SkillNetEntry>& skills)
{
    std::array<uint8_t, kSkillsMessageSize> message{};
    message[0] = kSkillsMessage;
    for (int i = 0; i < 8; ++i)
        message[static_cast<size_t>(1 + i)] = static_cast<uint8_t>(networkId >> (8 * i));
    for (size_t i = 0; i < 3 && i < skills.size(); ++i)
    {
        PutU32(&message[9 + 4 * i], skills[i].nameHash);
        PutU32(&message[21 + 4 * i], std::bit_cast<uint32_t>(skills[i].value));
    }
    return message;
}

void Worker::SendSkills()
{
    // Only a running client of the second network layer tells the host, and only of its own
    // dwarves; a copy of another machine's dwarf has no identity flag of its own yet.
    if (!NetworkHelper::HlkClientExists() || !NetworkHelper::IsHlkGameRunning())
        return;
    const BaseIdentifierItem* identity = GetIdentity();
    const std::array<uint8_t, kSkillsMessageSize> message =
        BuildSkillsMessage(identity ? identity->GetIdentifier() : 0, GetSkillNetEntries());
    NetworkHelper::SendMessage(message.data(), message.size(), true);
}

void Worker::Start()
{
    Battle::Start();
    SendSkills();
}
