// Run-time type identity of the engine's classes: a small interface that
// every 3D object, attachment, camera and resource answers, and the
// process-wide counter that hands out the class numbers.
//
// A class number is taken from the counter once, the first time the class's
// number is asked for; numbers are dense, valid only within one run and never
// stored in files.
#pragma once

#include "win32/windef.h"

// The counter's value, then the counter moves on.
DWORD NewTypeNumber();
// How many numbers have been handed out.
DWORD GetTypeNumberCount();

// The five entries every typed engine class implements with its own number.
class ITypeID {
public:
    // The class's number.
    virtual DWORD GetTypeID() const = 0;
    // Nonzero for the class's own number and the numbers of its typed bases.
    virtual BOOL IsKindOf(DWORD id) const = 0;
    // Nonzero for the class's own number only.
    virtual BOOL IsTypeOf(DWORD id) const = 0;
    // The whole object (as the class answering id sees it) when the object is
    // of that kind, else null.
    virtual void* QueryType(DWORD id) = 0;
    virtual const void* QueryType(DWORD id) const = 0;

protected:
    ~ITypeID() = default;
};

// Declares the five entries and the class-wide number inside a class body.
#define DECLARE_TYPEID()                                                      \
public:                                                                       \
    static DWORD GetClassTypeID();                                            \
    DWORD GetTypeID() const override { return GetClassTypeID(); }             \
    BOOL IsKindOf(DWORD id) const override;                                   \
    BOOL IsTypeOf(DWORD id) const override { return id == GetClassTypeID(); } \
    void* QueryType(DWORD id) override;                                       \
    const void* QueryType(DWORD id) const override;

// Defines them for a class without a typed base.
#define IMPLEMENT_TYPEID(Class)                                                          \
    DWORD Class::GetClassTypeID()                                                        \
    {                                                                                    \
        static const DWORD number = NewTypeNumber();                                     \
        return number;                                                                   \
    }                                                                                    \
    BOOL Class::IsKindOf(DWORD id) const { return id == GetClassTypeID(); }              \
    void* Class::QueryType(DWORD id) { return id == GetClassTypeID() ? this : nullptr; } \
    const void* Class::QueryType(DWORD id) const { return id == GetClassTypeID() ? this : nullptr; }

// Defines them for a class whose typed base is Base: the base answers the
// numbers that are not the class's own.
#define IMPLEMENT_TYPEID_BASE(Class, Base)                                                           \
    DWORD Class::GetClassTypeID()                                                                    \
    {                                                                                                \
        static const DWORD number = NewTypeNumber();                                                 \
        return number;                                                                               \
    }                                                                                                \
    BOOL Class::IsKindOf(DWORD id) const { return id == GetClassTypeID() || Base::IsKindOf(id); }    \
    void* Class::QueryType(DWORD id) { return id == GetClassTypeID() ? this : Base::QueryType(id); } \
    const void* Class::QueryType(DWORD id) const { return id == GetClassTypeID() ? this : Base::QueryType(id); }
