// An item put into a dwarf's inventory or hands: of a listed equipment class, a listed resource or
// with a listed property. Met by one such item.
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataProps.h"
#include "Source/Game/quests/QuestRequireDataResources.h"

#include <cstdint>
#include <vector>

class QuestRequireCharItemClass : public QuestRequire, public QuestRequireDataProps, public QuestRequireDataResources
{
public:
    static constexpr const char* kElement = "put_to_char_inv";

    QuestRequireCharItemClass() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
    bool IsAvailable() const override;

    // Equipment class codes of the "class" names: "helmet" 0, "boots" 1, "cloth" 2, "tool1" 3,
    // "tool2" 4, "weapon" 5, any other name 8 (compared case-sensitively).
    static int32_t ClassCode(const char* name);
    const std::vector<int32_t>& GetClasses() const { return m_classes; }

private:
    std::vector<int32_t> m_classes;
};
