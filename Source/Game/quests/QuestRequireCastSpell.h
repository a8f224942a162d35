// Spells cast of the listed kinds ("any" takes every kind).
#pragma once

#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestRequireDataProps.h"

#include <cstdint>
#include <vector>

// Joins the QuestRequire base to a list of property numbers, so one set of Load, SaveState and
// LoadState overrides has to cover both. The constructor hands the base the hash of the element
// name.
class QuestRequireCastSpell : public QuestRequire, public QuestRequireDataProps
{
public:
    static constexpr const char* kElement = "cast_spell";

    QuestRequireCastSpell() : QuestRequire(HashName(kElement)) {}

    void Load(const TiXmlElement* element) override;
    bool OnEvent(QuestEventCode code, const engRequestParam& data) override;
    bool SaveState(IByteStream& stream) const override;
    bool LoadState(IByteStream& stream) override;
    bool IsAvailable() const override;
};
