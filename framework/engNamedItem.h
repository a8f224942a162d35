// Mix-in base of framework objects that carry a name.
#pragma once

#include <string>

class engNamedItem
{
public:
    const char* GetName() const { return m_name.c_str(); }
    // Stores a name that differs (case-sensitively) from the current one and raises OnNameChanged.
    void SetName(const std::string& name)
    {
        if (name == m_name)
            return;
        m_name = name;
        OnNameChanged();
    }
    virtual void OnNameChanged() {}

protected:
    // Not deleted through this base: it has no virtual destructor by design.
    ~engNamedItem() = default;

    std::string m_name;
};
