// The envelopes of a GeoPackage layer's rows, as the R-tree keeps them, and the log of them that
// a layer made in this run keeps while its rows are written: its R-tree is then packed from the
// log instead of reading every row's blob back at the end of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::sqlite::gpkg {

// A blob's envelope: x and y limits.
struct Box {
    double minX, maxX, minY, maxY;
};
// The envelope in a GeoPackage blob's header, or nothing for an empty geometry, one without an
// envelope, or no GeoPackage blob.
std::optional<Box> blobEnvelope(const unsigned char* blob, int size);

// One row's envelope as the R-tree keeps it: single precision, rounded outwards.
struct RtreeEntry {
    std::int64_t id;
    float minX, maxX, minY, maxY;
};
// The envelope of x from minX to maxX, y from minY to maxY, rounded as the R-tree module rounds
// the values it is given.
RtreeEntry rtreeEntry(std::int64_t id, double minX, double maxX, double minY, double maxY);

// The rows written into a layer since it was made, each with the envelope of its blob. A row
// written twice (its geometry set again) makes the log unusable, as does anything the log does
// not see (rows deleted, a transaction rolled back): the R-tree is then filled from the rows.
class EnvelopeLog {
public:
    // The new row `id` holds this blob.
    void added(std::int64_t id, const unsigned char* blob, int size);
    // The geometry of the row `id` is set to this blob.
    void set(std::int64_t id, const unsigned char* blob, int size);
    // The log no longer tells the rows' envelopes.
    void spoil();
    bool usable() const { return usable_; }

    // The entries of the rows that have an envelope, and their extent in double precision;
    // nothing when the log is unusable or a row was written twice. Empties the log.
    struct Taken {
        std::vector<RtreeEntry> entries;
        std::optional<Box> extent;
    };
    std::optional<Taken> take();

private:
    void record(std::int64_t id, const Box& box);

    bool usable_ = true;
    // A row set to a geometry without envelope is kept too (with NaN limits), so that a row
    // set twice is seen; a new row without one is not.
    std::vector<RtreeEntry> entries_;
    std::optional<Box> extent_;
};

}  // namespace engine::sqlite::gpkg
