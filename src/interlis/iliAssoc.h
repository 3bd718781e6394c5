// Throw helpers shared by the model classes, so that every association failure carries the
// same record: its number, the message, the class and method, and this module as source.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace ili_assoc {

[[noreturn]] void fail(int number, const std::string& message, const char* className,
                       const char* methodName, int line);
[[noreturn]] void failIli(int number, const std::string& message, const char* className,
                          const char* methodName, int line);

// A one-to-one link set a second time: "schon ein <role> verbunden".
[[noreturn]] void alreadyAttached(const char* role, const char* className, const char* methodName,
                                  int line);
// A one-to-one link read before it was set: "kein <role> verbunden".
[[noreturn]] void notAttached(const char* role, const char* className, const char* methodName,
                              int line);

// Takes `part` out of `parts` (every entry), keeping the order of the others.
template <class Vec, class T>
void eraseAll(Vec& parts, T* part) {
    parts.erase(std::remove(parts.begin(), parts.end(), part), parts.end());
}

// Deletes every part an owner holds in `parts`, emptied first: each part's link back to its
// owner is cleared before it goes, so that its destructor does not try to leave the owner.
template <class T, class Owner>
void deleteParts(std::vector<T*>& parts, Owner* T::*owner) {
    std::vector<T*> gone;
    gone.swap(parts);
    for (T* part : gone) {
        part->*owner = nullptr;
        delete part;
    }
}

}  // namespace ili_assoc
