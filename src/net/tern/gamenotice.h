// What a socket raises to its owner: the event, the message's category and
// subtype, a value (the result, the status or the reason) and the decoded
// object of the message with its type. The object lives only during the
// call: a consumer copies what it needs.
//
// The object is held with the exact type it was raised with, and is asked
// for with that type: Get<T>() answers it when it is a T, else null. A
// handler of one message therefore names the one class that message carries
// and never casts. A few events carry a number in place of an object (the
// closing detail of event 3, the result byte of event 7, the serial of a
// chat answer without a body).
#pragma once

#include <any>
#include <cstddef>
#include <type_traits>

#include "win32/windef.h"

class CNoticeObject {
public:
    CNoticeObject() = default;
    CNoticeObject(std::nullptr_t) {}
    template <class T>
    CNoticeObject(T* object)
    {
        static_assert(!std::is_void_v<std::remove_cv_t<T>>, "a notice object is raised with its type");
        using Held = std::remove_cv_t<T>;
        if (object) m_held = const_cast<Held*>(object);
        m_address = const_cast<Held*>(object);
    }

    // A number carried in place of an object.
    static CNoticeObject Number(INT_PTR number)
    {
        CNoticeObject held;
        held.m_number = number;
        return held;
    }

    // The object when it was raised as a T, else null.
    template <class T>
    T* Get() const
    {
        using Held = std::remove_cv_t<T>;
        Held* const* object = std::any_cast<Held*>(&m_held);
        return object ? *object : nullptr;
    }
    // Whether the object was raised as a T.
    template <class T>
    bool Is() const
    {
        return Get<T>() != nullptr;
    }
    // Neither an object nor a number other than 0.
    bool IsEmpty() const { return !m_held.has_value() && m_number == 0; }
    INT_PTR GetNumber() const { return m_number; }

    // The object's address, or the number as one: for consumers that still
    // tell the objects apart by category and subtype alone.
    void* GetAddress() const { return m_address ? m_address : reinterpret_cast<void*>(m_number); }

private:
    std::any m_held;
    void* m_address = nullptr;
    INT_PTR m_number = 0;
};

struct SGameNotice {
    int event = 0;
    int category = 0;
    int subtype = 0;
    int value = 0;
    CNoticeObject object;
};
