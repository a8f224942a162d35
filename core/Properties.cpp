// Property set: flags, value records, the "properties" text parser and the text form.
#include "core/Properties.h"

#include "Tarnex/portable/Portable.h"
#include "core/PropertyNames.h"
#include "core/Random.h"

#include <tinyxml.h>

namespace
{
// Turns a comma-separated text into property flags and value records, answers queries on them, and
// writes them back as text. ParseText looks up each name, and ReadValue lets the number found
// choose how the value is read: as names, direction bits or one of the general forms. The flag
// array answers whether a number is present, while the records hold what it carries, so code that
// changes one has to keep the other in step. Parsing may store a number twice, whereas Set,
// SetWithValue and AddValue refuse a number whose flag is set.
std::vector<String> SplitDroppingEmpty(const String& text, char separator)
{
    std::vector<String> parts;
    text.Split(separator, parts);
    return parts;
}

float ReadFloat(const String& text)
{
    const float f = EngStrToFloat(text.c_str());
    return f == 0.0f ? 0.0f : f; // negative zero is stored as zero
}

int32_t ReadInt(const String& text) { return static_cast<int32_t>(EngStrToInt(text.c_str(), 10)); }

// Not empty and made only of digits, '.', '-' and '+'.
bool IsNumber(const String& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'))
            return false;
    return true;
}

int8_t DoorBits(const String& word)
{
    if (word == "hatch")
        return PropertyValue::DirDown;
    if (word == "door" || word == "door_left")
        return PropertyValue::DirLeft;
    if (word == "door_right")
        return PropertyValue::DirRight;
    return 0;
}

// Gives one bit per word so that the caller can OR several; an unknown word gives 0 and changes
// nothing.
int8_t DirectionBit(const String& word)
{
    if (word == "down")
        return PropertyValue::DirDown;
    if (word == "up")
        return PropertyValue::DirUp;
    if (word == "left")
        return PropertyValue::DirLeft;
    if (word == "right")
        return PropertyValue::DirRight;
    if (word == "center")
        return PropertyValue::DirCenter;
    return 0;
}

// The general value forms; the first that applies decides.
void ReadGeneralValue(PropertyValue& record, const String& value)
{
    // Tested before the range form, so a '%' anywhere makes a percentage. What follows the first
    // one is ignored, and "50%" stores 50.
    if (size_t percent = value.find('%'); percent != String::npos)
    {
        record.value = SimpleVariant(ReadFloat(String(value.substr(0, percent))));
        record.kind = PropertyValue::KindPercent;
        return;
    }
    // Quote marks keep a value from the forms below: '3-7' in quotes becomes the text 3-7, not a
    // range.
    if (value.find('\'') != String::npos)
    {
        String text;
        for (char c : value)
            if (c != '\'')
                text.push_back(c);
        record.value = SimpleVariant(text);
        record.kind = PropertyValue::KindText;
        return;
    }
    // "x1.5" stores 1.5. An unquoted value that starts with 'x' is read this way whatever follows.
    if (!value.empty() && value.front() == 'x')
    {
        record.value = SimpleVariant(ReadFloat(String(value.substr(1))));
        record.kind = PropertyValue::KindMultiple;
        return;
    }
    // "3-7" gives two pieces and the range (3, 7). A leading minus yields no extra piece, so "-5"
    // has one and goes on to the number test.
    if (std::vector<String> ends = SplitDroppingEmpty(value, '-'); ends.size() >= 2)
    {
        record.value = SimpleVariant(vec2f(ReadFloat(ends[0]), ReadFloat(ends[1])));
        record.kind = PropertyValue::KindRange;
        return;
    }
    if (IsNumber(value))
    {
        if (value.find('.') != String::npos)
            record.value = SimpleVariant(ReadFloat(value));
        else
            record.value = SimpleVariant(ReadInt(value));
        record.kind = PropertyValue::KindAbsolute;
        return;
    }
    std::vector<String> pieces = SplitDroppingEmpty(value, '|');
    bool allNumbers = pieces.size() >= 2 && pieces.size() <= 4;
    for (const String& piece : pieces)
        allNumbers = allNumbers && IsNumber(piece);
    // This form can carry a negative lower bound: "-3|7" is a single piece at the '-' split above
    // and arrives here as (-3, 7).
    if (allNumbers && pieces.size() == 2)
    {
        record.value = SimpleVariant(vec2f(ReadFloat(pieces[0]), ReadFloat(pieces[1])));
        record.kind = PropertyValue::KindRange;
        return;
    }
    if (allNumbers)
    {
        // A '.' anywhere sets the scale for all components: "1|0.5|0" becomes a Color1 with 1 as
        // its fourth component, "255|128|0" a Color255 with 255 there.
        const bool unitScale = value.find('.') != String::npos;
        float c[4] = {0.0f, 0.0f, 0.0f, unitScale ? 1.0f : 255.0f};
        for (size_t i = 0; i < pieces.size(); ++i)
            c[i] = unitScale ? ReadFloat(pieces[i]) : static_cast<float>(ReadInt(pieces[i]));
        record.value = SimpleVariant::MakeColor(unitScale ? SimpleVariant::Color1 : SimpleVariant::Color255, c[0], c[1],
                                                c[2], c[3]);
        record.kind = PropertyValue::KindColor;
        return;
    }
    record.value = SimpleVariant(value);
    record.kind = PropertyValue::KindText;
}
} // namespace

bool Properties::Test(int32_t number) const
{
    // Number 70 is bit 6 of word 1. The range check must come first, since a negative number would
    // turn into a huge index.
    return InRange(number) && (flags[static_cast<size_t>(number) / 64] >> (number % 64) & 1u) != 0;
}

void Properties::Mark(int32_t number)
{
    // The 1 must be 64 bits wide, because the shift goes up to 63.
    if (InRange(number))
        flags[static_cast<size_t>(number) / 64] |= uint64_t(1) << (number % 64);
}

void Properties::Unmark(int32_t number)
{
    if (InRange(number))
        flags[static_cast<size_t>(number) / 64] &= ~(uint64_t(1) << (number % 64));
}

bool Properties::HasAnyIn(const int32_t* numbers, int count) const
{
    // With a count of 0 this gives false, while HasAllIn gives true.
    for (int i = 0; i < count; ++i)
        if (Test(numbers[i]))
            return true;
    return false;
}

bool Properties::HasAllIn(const int32_t* numbers, int count) const
{
    for (int i = 0; i < count; ++i)
        if (!Test(numbers[i]))
            return false;
    return true;
}

bool Properties::HasAnyOf(const PropertyEnum* begin, const PropertyEnum* end) const
{
    for (const PropertyEnum* p = begin; p && p != end; ++p)
        if (Test(*p))
            return true;
    return false;
}

bool Properties::HasAnyOfList(std::vector<PropertyEnum> numbers) const
{
    return HasAnyOf(numbers.data(), numbers.data() + numbers.size());
}

// Scans in stored order, so the first of two records with one number wins. The pointer may dangle
// once a record is added or removed.
const PropertyValue* Properties::FindRecord(int32_t number) const
{
    for (const PropertyValue& record : values)
        if (record.key == number)
            return &record;
    return nullptr;
}

const PropertyValue& Properties::FindValue(PropertyEnum number) const
{
    static const PropertyValue s_empty;
    const PropertyValue* record = FindRecord(number);
    return record ? *record : s_empty;
}

String Properties::GetString(PropertyEnum number) const { return GetStringOr(number, String()); }

String Properties::GetStringOr(PropertyEnum number, const String& def) const
{
    const PropertyValue* record = FindRecord(number);
    return record ? record->value.ToString(def, ',') : def;
}

float Properties::GetFloat(PropertyEnum number, float base, float def) const
{
    const PropertyValue* record = FindRecord(number);
    if (!record)
        return def;
    const SimpleVariant& value = record->value;
    const bool numeric = value.type == SimpleVariant::Int || value.type == SimpleVariant::Float;
    const float v = numeric ? value.AsFloat(def) : def;
    // With a base of 200, "50%" gives 100 and "x1.5" gives 300.
    switch (record->kind)
    {
    case KindAbsolute: return v;
    case KindPercent: return v * base / 100.0f;
    case KindMultiple: return v * base;
    case KindRange:
    {
        vec2f range;
        if (value.type == SimpleVariant::Vec2)
            range = value.AsVec2f();
        else if (numeric)
            range = {v, v};
        // Drawn in this case only, so reading the other kinds leaves the shared generator alone.
        // With r = 0.25 the range (3, 7) gives 0.75 * 3 + 0.25 * 7 = 4.
        const float r = Random::Float();
        return (1.0f - r) * range.x + r * range.y;
    }
    default: return def;
    }
}

int Properties::GetFlags(PropertyEnum number) const
{
    const PropertyValue* record = FindRecord(number);
    return record ? record->bits : 0;
}

void Properties::Set(PropertyEnum number, int8_t bits, int32_t kind)
{
    SetWithValue(number, bits, kind, SimpleVariant());
}

void Properties::SetWithValue(PropertyEnum number, int8_t bits, int32_t kind, const SimpleVariant& value)
{
    // A number already present keeps its record; SetValue is the way to change one.
    if (!InRange(number) || Test(number))
        return;
    Mark(number);
    PropertyValue& record = values.emplace_back();
    record.key = number;
    record.bits = bits;
    record.kind = kind;
    record.value = value;
}

void Properties::AddValue(const PropertyValue& record)
{
    if (!InRange(record.key) || Test(record.key))
        return;
    Mark(record.key);
    values.push_back(record);
}

void Properties::SetValue(PropertyEnum number, int32_t kind, const SimpleVariant& value)
{
    if (!InRange(number))
        return;
    for (PropertyValue& record : values)
    {
        if (record.key == number)
        {
            record.kind = kind;
            record.value = value;
            return;
        }
    }
    SetWithValue(number, 0, kind, value);
}

void Properties::Remove(PropertyEnum number)
{
    for (auto it = values.begin(); it != values.end(); ++it)
    {
        if (it->key == number)
        {
            Unmark(number);
            values.erase(it);
            return;
        }
    }
}

void Properties::Parse(const TiXmlElement* element)
{
    if (!element)
        return;
    // TinyXML gives null for a missing attribute, so an empty text stands in for it.
    const char* text = element->Attribute("properties");
    ParseText(String(text ? text : ""));
}

void Properties::ParseText(const String& text)
{
    // Records and flags are emptied together, else old flags would report properties that have no
    // record.
    values.clear();
    flags.fill(0);
    for (const String& item : SplitDroppingEmpty(text, ','))
    {
        std::vector<String> parts = SplitDroppingEmpty(item, '=');
        if (parts.empty())
            continue;
        PropertyValue record;
        // An unknown name gives 0; its record is still stored under that number and keeps the name
        // as written.
        record.key = ParseNames(HashString(parts[0]));
        record.name = parts[0];
        if (parts.size() > 1)
        {
            String value = parts[1];
            value.Trim(' ');
            ReadValue(record, value);
        }
        Mark(record.key);
        // Stored directly and not through AddValue, so a repeated name keeps both records.
        values.push_back(std::move(record));
    }
}

void Properties::ReadValue(PropertyValue& record, const String& value)
{
    // The named cases fill bits, kinds or props and leave the kind at KindNone, so GetFloat
    // returns its default for them and ToString writes the name alone.
    switch (record.key)
    {
    case Prop_creature:
    case Prop_exclude:
        for (const String& piece : SplitDroppingEmpty(value, '|'))
            record.kinds.push_back(InitTypeNames(piece));
        return;
    case Prop_door: record.bits = DoorBits(value); return;
    case Prop_buildonp:
    case Prop_prop:
    case Prop_magic_item: record.props.push_back(ParseNames(HashString(value))); return;
    case Prop_align:
    case Prop_draw_align:
    case Prop_collide:
        // "left|down" gives 8 | 2 = 10. The cast narrows the int that the OR produces.
        for (const String& piece : SplitDroppingEmpty(value, '|'))
            record.bits = static_cast<int8_t>(record.bits | DirectionBit(piece));
        return;
    case Prop_props:
    case Prop_skill:
        for (const String& piece : SplitDroppingEmpty(value, '|'))
            record.props.push_back(ParseNames(HashString(piece)));
        return;
    default: ReadGeneralValue(record, value); return;
    }
}

String Properties::ToString() const
{
    std::vector<String> items;
    for (const PropertyValue& record : values)
    {
        // Records under number 0, such as those of unknown names, have no keyword and are skipped.
        const String* name = PropertyNames::Name(record.key);
        if (!name)
            continue;
        String text;
        // The text stays empty for the kinds not listed, and the name is then written alone.
        switch (record.kind)
        {
        case KindAbsolute: text = record.value.ToString(String(), ','); break;
        case KindPercent: text = record.value.ToString(String(), ',') + "%"; break;
        case KindMultiple: text = "x" + record.value.ToString(String(), ','); break;
        case KindRange:
        {
            text = record.value.ToString(String(), ',');
            // '-' joins the bounds; a negative lower bound would then read back as positive, so
            // such a range is joined with '|', which reads back the same.
            const char joint = !text.empty() && text[0] == '-' ? '|' : '-';
            // A ',' separates items in the final text, so it cannot stay between the bounds: "3,7"
            // becomes "3-7".
            for (char& c : text)
                if (c == ',')
                    c = joint;
            break;
        }
        default: break;
        }
        items.push_back(text.empty() ? *name : String(*name + "=" + text));
    }
    return JoinStrings(items, ',');
}

PropertyEnum Properties::ParseNames(const HashString& name) { return PropertyNames::Number(name); }

int32_t Properties::InitTypeNames(const String& name) { return PropertyNames::TargetKind(name); }
