// Remembers, for every transfer identifier (TID) met in a file, the object number the database
// side gave it, so that references between objects can be resolved. It holds one entry per
// object of a file, so it is a hash map of plain strings; lookups by view do not allocate.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class Tid2Oid {
public:
    virtual ~Tid2Oid();

    // Enters `tid` with `oid`; a TID entered before gets the new number.
    void add(std::string_view tid, int oid);
    bool has(std::string_view tid) const;
    // Throws EXili 1 for a TID that is not entered.
    int get(std::string_view tid) const;

    std::size_t size() const { return map_.size(); }
    void reserve(std::size_t count) { map_.reserve(count); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    std::unordered_map<std::string, int, Hash, std::equal_to<>> map_;
};
