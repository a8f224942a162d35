// The tooltip of inventory and equipment cells: the item's title and the values of its displayed
// properties, filled into the hint element's "title" and "props" children. The children are found
// by their var, which a loaded layout keeps where it numbers repeated names.
#pragma once

#include "core/ReferenceCount.h"
#include "framework/layout/engLayoutHint.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class LayoutHintEquip : public ReferenceCount, public engLayoutHint
{
public:
    // The displayed properties of a resource: (property index 0 to 10, value text) pairs.
    using ItemInfo = std::vector<std::pair<int32_t, std::u16string>>;
    using ItemInfoSource = ItemInfo (*)(int32_t resource);
    // The children of "props" by property index.
    static constexpr const char* kPropertyNames[] = {"armor",    "damage",   "durability", "feeding",
                                                     "minning",  "comfort",  "lumbering",  "healing",
                                                     "accuracy", "distance", "slowdown"};

    LayoutHintEquip(engLayout* layout, const std::string& prefix, float delay, int32_t showMode, int32_t positionMode,
                    int32_t triggerMode)
        : engLayoutHint(layout, prefix, delay, showMode, positionMode, triggerMode)
    {
    }

    // Binds the cell to the resource, or with -1 unbinds it; a hint shown for the cell is shown
    // again.
    void SetObjectResource(engLayoutObject* object, int32_t resource);
    // Drops the current target without hiding the hint.
    void ForgetCurrent() { m_current = nullptr; }
    // The resource bound to the cell; -1 none.
    int32_t GetObjectResource(engLayoutObject* object) const;

    // Where the displayed properties of an item come from: the item information of the menus,
    // which installs itself; without one no property is listed.
    static void SetItemInfoSource(ItemInfoSource source) { s_infoSource = source; }

protected:
    // Fills the title and the property rows of the hint element for the cell's resource.
    void OnShow(engLayoutObject* object) override;

private:
    std::map<engLayoutObject*, int32_t> m_objects;
    static inline ItemInfoSource s_infoSource = nullptr;
};
