// Callback typed by its signature, bound to an object and member function or to a function object.
#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

template <class F>
class delegate;

template <class R, class... Args>
class delegate<R(Args...)>
{
public:
    class base
    {
    public:
        virtual ~base() = default;
        virtual bool Equals(const base& other) const = 0;
        virtual R Invoke(Args... arguments) = 0;
    };

    template <class C>
    struct member_call
    {
        using Function = R (C::*)(Args...);
        C* object = nullptr;
        Function function = nullptr;
    };

    template <class L>
    struct lambda_call
    {
        L function;
    };

    template <class Kind>
    class call;

    template <class C>
    class call<member_call<C>> final : public base
    {
    public:
        call(C* object, typename member_call<C>::Function function) : m_bound{object, function} {}

        // Same kind, object and function; the member-function pointer carries its own this
        // adjustment, so comparing it covers that too.
        bool Equals(const base& other) const override
        {
            if (typeid(other) != typeid(*this))
                return false;
            const auto& o = static_cast<const call&>(other);
            return o.m_bound.object == m_bound.object && o.m_bound.function == m_bound.function;
        }
        R Invoke(Args... arguments) override
        {
            return (m_bound.object->*m_bound.function)(std::forward<Args>(arguments)...);
        }

    private:
        member_call<C> m_bound;
    };

    template <class L>
    class call<lambda_call<L>> final : public base
    {
    public:
        explicit call(L function) : m_bound{std::move(function)} {}

        // Function objects have no identity to compare: only the very same binding is equal.
        bool Equals(const base& other) const override { return &other == this; }
        R Invoke(Args... arguments) override { return m_bound.function(std::forward<Args>(arguments)...); }

    private:
        lambda_call<L> m_bound;
    };

    delegate() = default;
    template <class C>
    delegate(C* object, R (C::*function)(Args...)) : m_call(std::make_unique<call<member_call<C>>>(object, function))
    {
    }
    template <class L, class = std::enable_if_t<!std::is_same_v<std::decay_t<L>, delegate> &&
                                                std::is_invocable_r_v<R, L&, Args...>>>
    delegate(L function) : m_call(std::make_unique<call<lambda_call<std::decay_t<L>>>>(std::move(function)))
    {
    }
    delegate(delegate&&) noexcept = default;
    delegate& operator=(delegate&&) noexcept = default;

    explicit operator bool() const { return m_call != nullptr; }
    // Calling an empty delegate is a programming error.
    R operator()(Args... arguments) const { return m_call->Invoke(std::forward<Args>(arguments)...); }
    void Destroy() { m_call.reset(); }

    friend bool operator==(const delegate& a, const delegate& b)
    {
        if (!a.m_call || !b.m_call)
            return !a.m_call && !b.m_call;
        return a.m_call->Equals(*b.m_call);
    }

private:
    std::unique_ptr<base> m_call;
};
