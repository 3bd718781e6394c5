/*
 * Maps transfer identifiers to object numbers in a hash table with linear probing. add() and
 * findOrAdd() go through slotFor(), which checks the length, grows the table if needed and enters
 * a missing TID with store(). has(), find() and get() share lookup(), which stops at the TID's
 * slot or at the first empty one. Probing relies on a slot count that is a power of two and on
 * some slots staying empty.
 */
#include "itf/Tid2Oid.h"

#include <cstring>
#include <functional>
#include <string>

#include "basics/bxex.h"

namespace {
constexpr std::uint32_t kOccupied = 0x80000000u;
constexpr std::uint32_t kLong = 0x40000000u;
constexpr std::uint32_t kHashBits = 0x3FFFFFF0u;

std::uint64_t hashOf(std::string_view tid) { return std::hash<std::string_view>{}(tid); }

std::uint32_t metaOf(std::string_view tid, std::uint64_t hash) {
    // These bits come from the upper half of the hash while the slot index uses the lowest ones,
    // so TIDs that meet at one index can mostly be told apart by meta alone. kOccupied keeps meta
    // nonzero even for an empty TID.
    std::uint32_t meta = kOccupied | (static_cast<std::uint32_t>(hash >> 32) & kHashBits);
    if (tid.size() <= 8)
        meta |= static_cast<std::uint32_t>(tid.size());
    else
        meta |= kLong;
    return meta;
}
}  // namespace

Tid2Oid::~Tid2Oid() = default;

std::string_view Tid2Oid::keyOf(const Slot& slot) const {
    if (!(slot.meta & kLong)) return std::string_view(slot.key, slot.meta & 0xF);
    std::uint64_t packed;
    std::memcpy(&packed, slot.key, sizeof packed);
    std::uint64_t offset = packed & 0xFFFFFFFFFFull;
    std::size_t length = static_cast<std::size_t>(packed >> 40);
    // Offsets count through all chunks: 1048581 is byte 5 of chunk 1.
    return std::string_view(chunks_[offset / kChunk].get() + offset % kChunk, length);
}

bool Tid2Oid::matches(const Slot& slot, std::string_view tid, std::uint32_t meta) const {
    // Comparing meta first spares most mismatches the access to the arena.
    return slot.meta == meta && keyOf(slot) == tid;
}

const Tid2Oid::Slot* Tid2Oid::lookup(std::string_view tid, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::uint32_t meta = metaOf(tid, hash);
    const std::size_t mask = slots_.size() - 1;
    // The mask wraps the probe to slot 0; the loop ends because slotFor() keeps at least a quarter
    // of the slots empty.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.meta == 0) return &slot;
        if (matches(slot, tid, meta)) return &slot;
    }
}

void Tid2Oid::store(Slot& slot, std::string_view tid, std::uint32_t meta, int oid) {
    slot.meta = meta;
    slot.oid = oid;
    std::memset(slot.key, 0, sizeof slot.key);
    if (!(meta & kLong)) {
        std::memcpy(slot.key, tid.data(), tid.size());
        return;
    }
    // A TID longer than a chunk gets a chunk of its own size.
    if (chunks_.empty() || used_ + tid.size() > kChunk) {
        chunks_.push_back(std::make_unique<char[]>(tid.size() > kChunk ? tid.size() : kChunk));
        used_ = 0;
    }
    // Every chunk counts as kChunk here, even an oversized one. Its only TID starts at byte 0, so
    // keyOf() still finds the right chunk.
    std::uint64_t offset = (chunks_.size() - 1) * kChunk + used_;
    std::memcpy(chunks_.back().get() + used_, tid.data(), tid.size());
    used_ += tid.size();
    if (tid.size() > kChunk) used_ = kChunk;  // the oversized chunk is full
    std::uint64_t packed = offset | (static_cast<std::uint64_t>(tid.size()) << 40);
    std::memcpy(slot.key, &packed, sizeof packed);
}

void Tid2Oid::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{{}, 0, 0});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.meta == 0) continue;
        // The slot keeps only part of the hash, so it is computed again. Keys are distinct, so a
        // free slot is enough, and arena offsets move over unchanged.
        std::uint64_t hash = hashOf(keyOf(s));
        std::size_t i = hash & mask;
        while (slots_[i].meta != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void Tid2Oid::reserve(std::size_t count) {
    while (slots_.size() * 3 / 4 < count) grow();
}

Tid2Oid::Slot& Tid2Oid::slotFor(std::string_view tid, const char* method) {
    if (tid.size() >= kMaxLength) {
        throw EXili("EXili", 1, "TID von " + std::to_string(tid.size()) + " Zeichen ist zu lang",
                    "Tid2Oid", method, __LINE__, "interlis/itfParser");
    }
    // Grows before the lookup, since growing would invalidate the slot reference. With 48 of 64
    // slots used, 49 * 4 = 196 exceeds 192 and the table doubles to 128.
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    const std::uint64_t hash = hashOf(tid);
    Slot& slot = const_cast<Slot&>(*lookup(tid, hash));
    if (slot.meta == 0) {
        store(slot, tid, metaOf(tid, hash), 0);
        ++count_;
    }
    return slot;
}

void Tid2Oid::add(std::string_view tid, int oid) { slotFor(tid, "add").oid = oid; }

int Tid2Oid::findOrAdd(std::string_view tid, int oid) {
    const std::size_t before = count_;
    Slot& slot = slotFor(tid, "findOrAdd");
    // A changed count is the sign of a new entry; number 0 would not do, as a caller may have
    // stored it.
    if (count_ != before) slot.oid = oid;
    return slot.oid;
}

bool Tid2Oid::has(std::string_view tid) const {
    const Slot* slot = lookup(tid, hashOf(tid));
    return slot && slot->meta != 0;
}

int Tid2Oid::find(std::string_view tid, int fallback) const {
    const Slot* slot = lookup(tid, hashOf(tid));
    return slot && slot->meta != 0 ? slot->oid : fallback;
}

int Tid2Oid::get(std::string_view tid) const {
    const Slot* slot = lookup(tid, hashOf(tid));
    if (!slot || slot->meta == 0)
        throw EXili("EXili", 1, "kein Eintrag mit dieser TID '" + std::string(tid) + "'", "Tid2Oid",
                    "get", __LINE__, "interlis/itfParser");
    return slot->oid;
}
