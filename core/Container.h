// IContainer bound to an object and one of its member functions.
#pragma once

#include "core/BlockPool.h"
#include "core/IContainer.h"

#include <tuple>
#include <type_traits>
#include <typeinfo>

template <class C, class F>
class Container;

template <class C, class R, class... Params>
class Container<C, R(Params...)> final : public IContainer
{
public:
    using Function = R (C::*)(Params...);
    using Pack = typename ArgumentsFor<std::decay_t<Params>...>::Type;

    Container(C* object, Function function) : m_object(object), m_function(function) {}

    // Handlers are made and deleted with every task that reports back: their blocks are kept.
    static void* operator new(size_t size) { return BlockPool<Container>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<Container>::Give(block, size); }

    // A pack of any other type than the exact one of the parameters is ignored, so that a
    // mismatched sender cannot call the function with values of the wrong types. A function
    // without parameters takes any pack.
    void Invoke(const IArguments& arguments) override
    {
        if (!m_object || !m_function)
            return;
        if constexpr (sizeof...(Params) == 0)
        {
            (m_object->*m_function)();
        }
        else
        {
            if (typeid(arguments) != typeid(Pack))
                return;
            const auto& pack = static_cast<const Pack&>(arguments);
            std::apply([this](const auto&... values) { (m_object->*m_function)(values...); }, pack.Values());
        }
    }

    IContainer* Clone() const override { return new Container(m_object, m_function); }

    C* Object() const { return m_object; }
    Function GetFunction() const { return m_function; }

private:
    C* m_object;
    Function m_function;
};
