// Remembers, for every transfer identifier (TID) met in a file, the object number the database
// side gave it, so that references between objects can be resolved. It holds one entry per
// object of a file for the whole run, so it is built for size: an open-addressing table of
// 16-byte slots, short TIDs (up to eight bytes, the usual case) stored in the slot itself and
// longer ones in a shared character arena. Lookups by view do not allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class Tid2Oid {
public:
    Tid2Oid() = default;
    virtual ~Tid2Oid();
    Tid2Oid(Tid2Oid&&) noexcept = default;
    Tid2Oid& operator=(Tid2Oid&&) noexcept = default;

    // Enters `tid` with `oid`; a TID entered before gets the new number. A TID of 16 MiB or more
    // is refused with EXili 1.
    void add(std::string_view tid, int oid);
    bool has(std::string_view tid) const;
    // Throws EXili 1 for a TID that is not entered.
    int get(std::string_view tid) const;
    // The number of `tid`, or `fallback` when it is not entered; one lookup.
    int find(std::string_view tid, int fallback) const;
    // The number of `tid`; one not entered yet is entered with `oid` first. One lookup.
    int findOrAdd(std::string_view tid, int oid);

    std::size_t size() const { return count_; }
    // Calls `visit(tid, oid)` for every entry, in no particular order.
    template <class Visit>
    void forEach(Visit visit) const {
        for (const Slot& s : slots_)
            if (s.meta != 0) visit(keyOf(s), static_cast<int>(s.oid));
    }
    void reserve(std::size_t count);

private:
    struct Slot {
        char key[8];  // the TID itself, or the arena offset (5 bytes) and length (3 bytes)
        std::int32_t oid;
        std::uint32_t
            meta;  // 0: empty; else bit 31 set, bit 30 long TID, bits 4-29 hash, 0-3 length
    };
    static constexpr std::size_t kInline = 8;
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    static constexpr std::size_t kMaxLength = std::size_t(1) << 24;  // what a slot can record

    const Slot* lookup(std::string_view tid, std::uint64_t hash) const;
    bool matches(const Slot& slot, std::string_view tid, std::uint32_t meta) const;
    std::string_view keyOf(const Slot& slot) const;
    void store(Slot& slot, std::string_view tid, std::uint32_t meta, int oid);
    // The slot of `tid`, entered (with number 0) when it was not; refuses a TID too long.
    Slot& slotFor(std::string_view tid, const char* method);
    void grow();

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    // Long TIDs, in chunks that never move, so stored offsets stay valid as the arena grows.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t used_ = 0;  // bytes used in the last chunk
};
