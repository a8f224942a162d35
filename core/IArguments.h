// Argument packs handed to IContainer callbacks: the empty pack and packs of one to four values.
#pragma once

#include <tuple>
#include <utility>

// The empty pack; also the base through which every pack is passed.
class IArguments
{
public:
    IArguments() = default;
    IArguments(const IArguments&) = default;
    IArguments& operator=(const IArguments&) = default;
    virtual ~IArguments() = default;
};

// A pack of values held by value, in parameter order.
template <class... Ts>
class ArgumentPack : public IArguments
{
public:
    explicit ArgumentPack(Ts... values) : m_values(std::move(values)...) {}

    const std::tuple<Ts...>& Values() const { return m_values; }

private:
    std::tuple<Ts...> m_values;
};

template <class A>
class Arguments1 final : public ArgumentPack<A>
{
public:
    using ArgumentPack<A>::ArgumentPack;
};

template <class A, class B>
class Arguments2 final : public ArgumentPack<A, B>
{
public:
    using ArgumentPack<A, B>::ArgumentPack;
};

template <class A, class B, class C>
class Arguments3 final : public ArgumentPack<A, B, C>
{
public:
    using ArgumentPack<A, B, C>::ArgumentPack;
};

template <class A, class B, class C, class D>
class Arguments4 final : public ArgumentPack<A, B, C, D>
{
public:
    using ArgumentPack<A, B, C, D>::ArgumentPack;
};

// The pack type that carries the given parameter types (IArguments for none).
template <class... Params>
struct ArgumentsFor;
template <>
struct ArgumentsFor<>
{
    using Type = IArguments;
};
template <class A>
struct ArgumentsFor<A>
{
    using Type = Arguments1<A>;
};
template <class A, class B>
struct ArgumentsFor<A, B>
{
    using Type = Arguments2<A, B>;
};
template <class A, class B, class C>
struct ArgumentsFor<A, B, C>
{
    using Type = Arguments3<A, B, C>;
};
template <class A, class B, class C, class D>
struct ArgumentsFor<A, B, C, D>
{
    using Type = Arguments4<A, B, C, D>;
};
