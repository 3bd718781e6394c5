/*
 * Reads the x and y limits from the headers of GeoPackage blobs and gathers them, rounded outwards
 * to float, as entries for an R-tree. While usable, EnvelopeLog passes blobs through blobEnvelope
 * to record, which appends an entry and widens an extent kept in double. take hands both over
 * once, sorted by id, and leaves the log unusable, so it must come after the last row.
 */
#include "engine/gpkg_envelopes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace engine::sqlite::gpkg {
namespace {

// The module's rounding of an envelope's limits to single precision: never inwards.
constexpr double kTowards = 1.0 - 1.0 / 8388608.0;
constexpr double kAway = 1.0 + 1.0 / 8388608.0;
// The cast rounds to nearest, so the result may lie above d; then d is moved down by a tiny factor
// and cast again. Below zero, down means away from zero, hence the choice of factor. For 16777217
// the cast gives 16777216, already low enough, while roundedUp moves on to 16777220.
float roundedDown(double d) {
    float f = static_cast<float>(d);
    if (f > d) f = static_cast<float>(d * (d < 0 ? kAway : kTowards));
    return f;
}
float roundedUp(double d) {
    float f = static_cast<float>(d);
    if (f < d) f = static_cast<float>(d * (d < 0 ? kTowards : kAway));
    return f;
}

}  // namespace

std::optional<Box> blobEnvelope(const unsigned char* blob, int size) {
    if (!blob || size < 8 || blob[0] != 'G' || blob[1] != 'P') return std::nullopt;
    const unsigned flags = blob[3];
    if (flags & 0x10) return std::nullopt;  // empty
    const unsigned indicator = (flags >> 1) & 7;
    // Envelopes of kinds 1 to 4 all begin with the x and y limits, 32 bytes after the 8 of the
    // header; z and m limits that follow are ignored.
    if (indicator < 1 || indicator > 4 || size < 8 + 32) return std::nullopt;
    const bool little = (flags & 1) != 0;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b) {
            // Byte b counts from the least significant one: for i = 1 and b = 0 it is blob[16] in
            // little-endian order and blob[23] in big-endian.
            const unsigned char byte = blob[8 + 8 * i + (little ? b : 7 - b)];
            bits |= static_cast<std::uint64_t>(byte) << (8 * b);
        }
        values[i] = std::bit_cast<double>(bits);
    }
    return Box{values[0], values[1], values[2], values[3]};
}

RtreeEntry rtreeEntry(std::int64_t id, double minX, double maxX, double minY, double maxY) {
    return {id, roundedDown(minX), roundedUp(maxX), roundedDown(minY), roundedUp(maxY)};
}

void EnvelopeLog::added(std::int64_t id, const unsigned char* blob, int size) {
    if (!usable_) return;
    if (const std::optional<Box> box = blobEnvelope(blob, size)) record(id, *box);
}

void EnvelopeLog::set(std::int64_t id, const unsigned char* blob, int size) {
    if (!usable_) return;
    std::optional<Box> box = blobEnvelope(blob, size);
    if (!box) {
        const float none = std::numeric_limits<float>::quiet_NaN();
        entries_.push_back({id, none, none, none, none});
        return;
    }
    record(id, *box);
}

void EnvelopeLog::record(std::int64_t id, const Box& box) {
    entries_.push_back(rtreeEntry(id, box.minX, box.maxX, box.minY, box.maxY));
    if (!extent_) {
        extent_ = box;
        return;
    }
    extent_->minX = std::min(extent_->minX, box.minX);
    extent_->maxX = std::max(extent_->maxX, box.maxX);
    extent_->minY = std::min(extent_->minY, box.minY);
    extent_->maxY = std::max(extent_->maxY, box.maxY);
}

void EnvelopeLog::spoil() {
    usable_ = false;
    entries_ = {};
    extent_.reset();
}

std::optional<EnvelopeLog::Taken> EnvelopeLog::take() {
    if (!usable_) return std::nullopt;
    Taken taken{std::move(entries_), extent_};
    spoil();
    // Rows are added with ever larger ids; only rows set afterwards come out of order.
    auto byId = [](const RtreeEntry& a, const RtreeEntry& b) { return a.id < b.id; };
    if (!std::is_sorted(taken.entries.begin(), taken.entries.end(), byId))
        std::sort(taken.entries.begin(), taken.entries.end(), byId);
    if (std::adjacent_find(taken.entries.begin(), taken.entries.end(),
                           [](const RtreeEntry& a, const RtreeEntry& b) { return a.id == b.id; }) !=
        taken.entries.end())
        return std::nullopt;
    // The markers with NaN limits go only after the check for duplicates, which needs them.
    std::erase_if(taken.entries, [](const RtreeEntry& e) { return std::isnan(e.minX); });
    return taken;
}

}  // namespace engine::sqlite::gpkg
