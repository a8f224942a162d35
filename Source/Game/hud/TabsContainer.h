// Paged category tabs: each tab holds a list of values shown a page of cells at a time, with its
// page, its page count and its selected cell; one tab is current.
#pragma once

#include "core/ReferenceCount.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

template <typename Key, typename Value>
class TabsContainer : public ReferenceCount
{
public:
    struct Tab
    {
        std::vector<Value> items;
        int32_t page = 0;
        int32_t pageCount = 0;
        // The selected cell of the page; -1 when the tab is empty.
        int32_t selectedCell = 0;
        Key key{};
    };

    explicit TabsContainer(int32_t pageSize) : m_pageSize(pageSize > 0 ? pageSize : 1) {}

    std::vector<Tab>& GetTabs() { return m_tabs; }
    const std::vector<Tab>& GetTabs() const { return m_tabs; }
    int32_t GetPageSize() const { return m_pageSize; }
    int32_t GetCurrent() const { return m_current; }
    void SetCurrent(int32_t index) { m_current = index; }
    // The current tab; null when none.
    Tab* Current() { return IsValidTab(m_current) ? &m_tabs[static_cast<size_t>(m_current)] : nullptr; }
    const Tab* Current() const { return IsValidTab(m_current) ? &m_tabs[static_cast<size_t>(m_current)] : nullptr; }
    bool IsValidTab(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(m_tabs.size()); }

    void Clear()
    {
        m_tabs.clear();
        m_current = -1;
    }
    // A new empty tab with the key, on its first page.
    void AddTab(Key key)
    {
        Tab tab;
        tab.key = key;
        m_tabs.push_back(tab);
    }
    // Appends the value to the first tab with the key; nothing when there is none.
    void Add(Key key, const Value& value)
    {
        for (Tab& tab : m_tabs)
            if (tab.key == key)
            {
                tab.items.push_back(value);
                return;
            }
    }
    // The value of the current tab's selected cell, or the fallback.
    Value GetSelectedItem(const Value& fallback) const
    {
        const Tab* tab = Current();
        return tab ? At(*tab, tab->page * m_pageSize + tab->selectedCell, fallback) : fallback;
    }
    // The value of the cell on the current tab's page, or the fallback.
    Value ItemAt(int32_t cell, const Value& fallback) const
    {
        const Tab* tab = Current();
        return tab ? At(*tab, tab->page * m_pageSize + cell, fallback) : fallback;
    }
    int32_t GetPage() const { return Current() ? Current()->page : 0; }
    int32_t GetPageCount() const { return Current() ? Current()->pageCount : 0; }

    // Recounts the pages of every tab. With a current tab that has values, each tab keeps its page
    // and selection while they still lie inside it (else its first page and cell); otherwise every
    // tab goes back to its first page and the first tab with values becomes current.
    void UpdatePages()
    {
        const Tab* current = Current();
        if (current && !current->items.empty())
        {
            for (Tab& tab : m_tabs)
            {
                tab.pageCount = PageCount(tab);
                const int32_t first = tab.items.empty() ? -1 : 0;
                if (tab.page < 0 || tab.page > tab.pageCount - 1)
                {
                    tab.page = 0;
                    tab.selectedCell = first;
                }
                else
                {
                    const int32_t index = tab.page * m_pageSize + tab.selectedCell;
                    if (index < 0 || index >= static_cast<int32_t>(tab.items.size()))
                        tab.selectedCell = first;
                }
            }
            return;
        }
        m_current = -1;
        for (size_t i = 0; i < m_tabs.size(); ++i)
        {
            Tab& tab = m_tabs[i];
            tab.selectedCell = tab.items.empty() ? -1 : 0;
            tab.page = 0;
            tab.pageCount = PageCount(tab);
            if (m_current < 0 && !tab.items.empty())
                m_current = static_cast<int32_t>(i);
        }
    }

private:
    // An empty tab keeps one page.
    int32_t PageCount(const Tab& tab) const
    {
        return std::abs(static_cast<int32_t>(tab.items.size()) - 1) / m_pageSize + 1;
    }
    static Value At(const Tab& tab, int32_t index, const Value& fallback)
    {
        return index >= 0 && index < static_cast<int32_t>(tab.items.size()) ? tab.items[static_cast<size_t>(index)]
                                                                            : fallback;
    }

    std::vector<Tab> m_tabs;
    int32_t m_pageSize;
    int32_t m_current = -1;
};
