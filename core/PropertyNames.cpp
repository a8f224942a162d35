// The tables that turn property keywords and target-kind names into numbers and back.
#include "core/PropertyNames.h"

#include "core/TargetKindTable.h"

#include <iterator>

PropertyNames::Table& PropertyNames::Names()
{
    static Table s_table = [] {
        Table t;
#define QM_PROPERTY_SLOT(number, keyword)                                                             \
    t.numbers[HashString(#keyword)] = number;                                                         \
    t.keywords[number] = #keyword;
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

namespace
{
// The value of a name in a table; a miss gives 0 and is remembered while the table has room.
int32_t LookUp(NameIndexedArray<int32_t>& table, size_t known, const HashString& name)
{
    if (const int32_t* value = table.Find(name))
        return *value;
    if (table.size() < known + PropertyNames::kMaxRememberedMisses)
        table[name] = 0;
    return 0;
}
} // namespace

PropertyEnum PropertyNames::Number(const HashString& name)
{
    return static_cast<PropertyEnum>(LookUp(Names().numbers, kPropertyNameCount, name));
}

const String* PropertyNames::Name(PropertyEnum number)
{
    if (number <= 0 || number >= kPropertyCount)
        return nullptr;
    const String& keyword = Names().keywords[static_cast<size_t>(number)];
    return keyword.empty() ? nullptr : &keyword;
}

int32_t PropertyNames::TargetKind(const String& name)
{
    return LookUp(TargetKinds(), std::size(kTargetKindTable), HashString(name));
}

size_t PropertyNames::NameSlotCount() { return Names().numbers.size(); }
size_t PropertyNames::TargetKindSlotCount() { return TargetKinds().size(); }
