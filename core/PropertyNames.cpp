// The tables that turn property keywords and target-kind names into numbers and back.
#include "core/PropertyNames.h"

#include "core/TargetKindTable.h"

PropertyNames::Table& PropertyNames::Names()
{
    static Table s_table = [] {
        Table t;
#define QM_PROPERTY_SLOT(number, keyword)                                                             \
    t.numbers[HashString(#keyword)] = number;                                                         \
    t.slotNames.emplace_back(#keyword);
        QM_PROPERTY_NAMES(QM_PROPERTY_SLOT)
#undef QM_PROPERTY_SLOT
        return t;
    }();
    return s_table;
}

NameIndexedArray<int32_t>& PropertyNames::TargetKinds()
{
    static NameIndexedArray<int32_t> s_table = [] {
        NameIndexedArray<int32_t> t;
        for (const TargetKindRow& row : kTargetKindTable)
            t[HashString(row.name)] = row.code;
        return t;
    }();
    return s_table;
}

PropertyEnum PropertyNames::Number(const HashString& name)
{
    Table& t = Names();
    const size_t before = t.numbers.size();
    const int32_t number = t.numbers[name];
    if (t.numbers.size() != before)
        t.slotNames.push_back(name.Text());
    return static_cast<PropertyEnum>(number);
}

const String* PropertyNames::Name(PropertyEnum number)
{
    // 0 is the value of every remembered miss, so it never names anything.
    if (number <= 0 || number >= kPropertyCount)
        return nullptr;
    const Table& t = Names();
    const auto& slots = t.numbers.Slots();
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == number)
            return &t.slotNames[i];
    return nullptr;
}

int32_t PropertyNames::TargetKind(const String& name) { return TargetKinds()[HashString(name)]; }

size_t PropertyNames::NameSlotCount() { return Names().numbers.size(); }
size_t PropertyNames::TargetKindSlotCount() { return TargetKinds().size(); }
