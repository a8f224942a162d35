// The tables that turn property keywords and target-kind names into numbers and back.
#include "core/PropertyNames.h"

#include "core/TargetKindTable.h"

#include <iterator>

namespace
{
struct PropertyNameRow
{
    int32_t number;
    const char* keyword;
};

// The keyword list as constant data: one loop fills the map from it, so the list costs the
// compiler an initialiser per keyword instead of a map insertion per keyword.
constexpr PropertyNameRow kPropertyNameTable[] = {
#define QM_PROPERTY_ROW(number, keyword) {number, #keyword},
    QM_PROPERTY_NAMES(QM_PROPERTY_ROW)
#undef QM_PROPERTY_ROW
};
static_assert(std::size(kPropertyNameTable) == size_t(kPropertyNameCount));
} // namespace

PropertyNames::Table& PropertyNames::Names()
{
    static Table s_table = [] {
        Table t;
        for (const PropertyNameRow& row : kPropertyNameTable)
        {
            t.numbers[HashString(row.keyword)] = row.number;
            t.keywords[static_cast<size_t>(row.number)] = row.keyword;
        }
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
