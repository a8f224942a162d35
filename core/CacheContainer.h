// A class-wide list of the live objects of a class: a class T derives from CacheContainer<T> and
// hands itself to its constructor; construction appends the object, destruction moves the last
// entry into its place. Class-wide queries (the object at a cell, the nearest one) walk the list.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class CacheContainer
{
public:
    CacheContainer(const CacheContainer&) = delete;
    CacheContainer& operator=(const CacheContainer&) = delete;

    // The live objects, in list order.
    static const std::vector<T*>& GetCacheList() { return s_items; }

protected:
    // The object itself, as T (a base must not cast itself to a class not yet built).
    explicit CacheContainer(T* self) : m_self(self) { s_items.push_back(self); }
    ~CacheContainer()
    {
        auto it = std::find(s_items.begin(), s_items.end(), m_self);
        if (it == s_items.end())
            return;
        *it = s_items.back();
        s_items.pop_back();
    }

private:
    T* m_self;
    static inline std::vector<T*> s_items;
};
