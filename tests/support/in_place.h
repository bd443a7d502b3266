// Objects made again where they lie, for harnesses that keep a long-lived
// road (routing, factories, windows) pointing at the state an input changes.
#pragma once

#include <memory>
#include <utility>

namespace testsupport {

// Makes the object again where it lies, so that whatever keeps its address
// finds it new.
template <class T, class... Args>
void Renew(T& object, Args&&... args)
{
    object.T::~T();
    std::construct_at(&object, std::forward<Args>(args)...);
}

// Room for an object that lives only while an input runs: it is made and
// ended by hand, never by the room itself.
template <class T>
union During {
    During() {}
    ~During() {}
    T object;
};

}  // namespace testsupport
