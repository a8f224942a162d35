// Makes the layout objects of one class by the short type name that layout files give ("button",
// "text" ...); the factory manager keeps one per class.
#pragma once

#include <string>

class engLayoutObject;

class engLayoutFactory
{
public:
    explicit engLayoutFactory(std::string typeName) : m_typeName(std::move(typeName)) {}
    virtual ~engLayoutFactory() = default;
    engLayoutFactory(const engLayoutFactory&) = delete;
    engLayoutFactory& operator=(const engLayoutFactory&) = delete;

    // A new object of the factory's class named name, owned by the caller and not yet attached:
    // its class name is the factory's type name.
    virtual engLayoutObject* Create(const std::string& name) = 0;
    // Called after every creation.
    virtual void OnCreated(engLayoutObject*) {}

    const std::string& GetTypeName() const { return m_typeName; }

protected:
    // The step every Create ends with: class name, name, then OnCreated.
    engLayoutObject* Setup(engLayoutObject* object, const std::string& name);

private:
    std::string m_typeName;
};

// The factory of one class, built with the class's default constructor.
template <class T>
class engLayoutFactoryConcrete : public engLayoutFactory
{
public:
    using engLayoutFactory::engLayoutFactory;

    engLayoutObject* Create(const std::string& name) override { return Setup(new T(), name); }
};
