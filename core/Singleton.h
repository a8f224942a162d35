// The three singleton lifetimes: counted managers (IInstance), owner-managed objects
// (IInstanceManual) and the object system's registries (Singleton).
#pragma once

#include "core/ReferenceCount.h"

// A manager that the game replaces by constructing a new one. IInstance<T> supplies T's count
// base, so `class Game : public IInstance<Game>` gives Game exactly one count. The static holds a
// counted reference on the current instance.
template <class T>
class IInstance : public ReferenceCount
{
public:
    // Never null: creates the instance on first use.
    static T* Instance()
    {
        if (!s_instance)
            new T();
        return static_cast<T*>(s_instance);
    }
    static T* InstanceIfExists() { return static_cast<T*>(s_instance); }
    // Drops the static's reference; the instance dies unless someone else holds it.
    static void ReleaseInstance()
    {
        if (IInstance* p = s_instance)
            p->Release();
    }

protected:
    IInstance()
    {
        AddRef();
        // The previous instance goes first, while it is still the current one: its destruction
        // (and whatever it destroys) must never reach this one, which is not built yet.
        if (IInstance* previous = s_instance)
            previous->Release();
        s_instance = this;
    }
    ~IInstance() override
    {
        // An older instance that outlived its replacement leaves the current one alone.
        if (s_instance == this)
            s_instance = nullptr;
    }

private:
    static inline IInstance* s_instance = nullptr;
};

// An object that its owner creates and deletes explicitly; the accessor never creates one.
template <class T>
class IInstanceManual
{
public:
    static T* Instance() { return static_cast<T*>(s_instance); }
    virtual bool IsManualInstance() const { return true; }

protected:
    IInstanceManual() { s_instance = this; }
    virtual ~IInstanceManual()
    {
        if (s_instance == this)
            s_instance = nullptr;
    }

private:
    static inline IInstanceManual* s_instance = nullptr;
};

// A registry that lives from first use to the end of the process.
template <class T>
class Singleton
{
public:
    static T* Instance()
    {
        if (!s_instance)
            new T();
        return static_cast<T*>(s_instance);
    }
    static T* InstanceIfExists() { return static_cast<T*>(s_instance); }

protected:
    Singleton()
    {
        // The previous instance dies while no instance is stored, so that what its destructor
        // calls back never reaches this one before it is built.
        Singleton* previous = s_instance;
        s_instance = nullptr;
        delete previous;
        s_instance = this;
    }
    virtual ~Singleton() { ForgetInstance(); }
    // For a destructor whose clean-up must not find the dying instance any more.
    void ForgetInstance()
    {
        if (s_instance == this)
            s_instance = nullptr;
    }

private:
    static inline Singleton* s_instance = nullptr;
};
