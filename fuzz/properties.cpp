// Fuzz target: the "properties" attribute text of definition files, parsed into a property set
// and queried and written back the way the game does, with the name tables' bound checked.
#include "core/Properties.h"
#include "core/PropertyNames.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text(std::string(reinterpret_cast<const char*>(data), size));
    Properties properties;
    properties.ParseText(text);
    for (int number = 0; number < kPropertyCount; ++number)
    {
        const auto key = static_cast<PropertyEnum>(number);
        (void)properties.GetFloat(key, 200.0f, 10.0f);
        (void)properties.GetString(key);
        (void)properties.GetFlags(key);
        (void)properties.FindValue(key);
    }
    // The text form parses again into a set with the same named properties. Numbers too large
    // for a float are infinities, which the text form cannot always carry (a range from -5 to
    // infinity has no form that reads back), so such sets are not compared.
    const String written = properties.ToString();
    Properties again;
    again.ParseText(written);
    bool finite = true;
    for (const PropertyValue& record : properties.Values())
        if (record.value.type == SimpleVariant::Float || record.value.type == SimpleVariant::Vec2)
            finite = finite && std::isfinite(record.value.FloatAt(0)) && std::isfinite(record.value.FloatAt(1));
    if (finite && again.ToString() != written)
        std::abort();

    // Names from outside data never grow the tables past their bound.
    if (PropertyNames::NameSlotCount() > kPropertyNameCount + PropertyNames::kMaxRememberedMisses)
        std::abort();
    return 0;
}
