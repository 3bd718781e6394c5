// Throw helpers shared by the model classes, so that every association failure carries the
// same record: its number, the message, the class and method, and this module as source.
#pragma once

#include <algorithm>
#include <memory>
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
template <class T>
void eraseAll(std::vector<T*>& parts, T* part) {
    std::erase(parts, part);
}

// The same for an owner's parts: the part is on its way out already (its destructor calls
// this), so its entries give it up without deleting it.
template <class T>
void eraseAll(std::vector<std::unique_ptr<T>>& parts, T* part) {
    for (std::unique_ptr<T>& entry : parts)
        if (entry.get() == part) (void)entry.release();
    std::erase_if(parts, [](const std::unique_ptr<T>& entry) { return entry == nullptr; });
}

// Deletes every part an owner holds in `parts`, emptied first: each part's link back to its
// owner is cleared before it goes, so that its destructor does not try to leave the owner.
template <class T, class Owner>
void deleteParts(std::vector<std::unique_ptr<T>>& parts, Owner* T::*owner) {
    std::vector<std::unique_ptr<T>> gone;
    gone.swap(parts);
    for (std::unique_ptr<T>& part : gone) {
        (*part).*owner = nullptr;
        part.reset();
    }
}

}  // namespace ili_assoc
