// Geometry tables after the normalized OpenGIS geometry schema: a geometry is the set of rows
// sharing one geometry id; each row holds one straight segment of one line (element).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"

// The points of the line being read.
class daoGeomRec {
public:
    virtual ~daoGeomRec() = default;
    void clear() { points_.clear(); }
    void addPoint(double x, double y) { points_.emplace_back(x, y); }
    int size() const { return static_cast<int>(points_.size()); }
    std::pair<double, double> getPoint(int index) const {
        return points_[static_cast<size_t>(index)];
    }

private:
    std::vector<std::pair<double, double>> points_;
};

class daoGeomTabOpts {
public:
    virtual ~daoGeomTabOpts() = default;
    engine::Database* database = nullptr;  // borrowed
    std::string dataset;                   // not empty: the rows' dataset
};

// The writer of one geometry table.
class daoGeomTab {
public:
    // Points per row: each row is one segment.
    static constexpr int kPointsPerRow = 2;

    explicit daoGeomTab(const daoGeomTabOpts& options);
    virtual ~daoGeomTab();
    daoGeomTab(const daoGeomTab&) = delete;
    daoGeomTab& operator=(const daoGeomTab&) = delete;

    int newGid() { return nextGid_++; }
    // The element number the next line of `gid` gets.
    int peekElement(int gid) const;
    void openRs(const std::string& name);
    void closeRs();
    // The block of the file that held the lines is over (they may go on in a later one).
    void pauseRs();
    void writeLine(int gid, const daoGeomRec& points);

    // The next id to hand out; a writer that follows another on the same table continues its
    // numbering, so geometry ids stay unique within the table.
    int nextGid() const { return nextGid_; }
    void continueNumbering(int nextGid) { nextGid_ = nextGid; }
    engine::Database* database() const { return database_; }

    // A coordinate as stored: rounded to six decimals, the very double that printing it in
    // fixed notation with six decimals and reading that back gives.
    static double roundCoordinate(double value);

    // The column names of a geometry table, in their order, with their types.
    static const std::vector<std::pair<std::string, engine::ColumnType>>& columns();

private:
    int nextElement(int gid);
    // One segment from p0 to p1, both rounded already.
    void writeRow(int gid, int eseq, int seq, std::pair<double, double> p0,
                  std::pair<double, double> p1, bool secondPoint);

    engine::Database* database_;
    std::string dataset_;
    std::unique_ptr<engine::Recordset> recordSet_;
    int nextGid_ = 1;
    // Element counters: ids are handed out densely from 1, so a vector indexed by id serves
    // nearly always; the map takes ids from elsewhere.
    std::vector<std::int32_t> elementByGid_;
    std::unordered_map<int, int> elementOther_;
    int colGid_ = 0, colEseq_ = 0, colEtype_ = 0, colSeq_ = 0;
    int colX_[kPointsPerRow] = {}, colY_[kPointsPerRow] = {};
};
