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
        t.slotNames.reserve(std::size(kPropertyNameTable));
        for (const PropertyNameRow& row : kPropertyNameTable)
        {
            t.numbers[HashString(row.keyword)] = row.number;
            t.slotNames.emplace_back(row.keyword);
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
