#include "opengis/daoGeomTab.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "basics/bxex.h"
#include "opengis/daoDataset.h"

namespace {
constexpr int kLineString = 2;
constexpr int kDenseLimit = 1 << 26;
}  // namespace

double daoGeomTab::roundCoordinate(double value) {
    constexpr double kScale = 1e6;
    if (!std::isfinite(value) || std::fabs(value) >= 1e9) {
        // Far outside any survey's range: the way of the text, exact by definition.
        char text[400];
        auto r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
        *r.ptr = '\0';
        return std::strtod(text, nullptr);
    }
    // value * 1e6 is exactly hi + lo. Rounding hi to a whole number is right unless hi lies
    // exactly halfway, where lo decides; an exact tie goes to the even number.
    double hi = value * kScale;
    double lo = std::fma(value, kScale, -hi);
    double whole = std::nearbyint(hi);
    double diff = hi - whole;
    if (diff == 0.5 && lo > 0)
        whole += 1;
    else if (diff == -0.5 && lo < 0)
        whole -= 1;
    return whole / kScale;
}

const std::vector<std::pair<std::string, engine::ColumnType>>& daoGeomTab::columns() {
    static const auto list = [] {
        std::vector<std::pair<std::string, engine::ColumnType>> c = {
            {"gid", engine::ColumnType::Long},
            {"eseq", engine::ColumnType::Long},
            {"etype", engine::ColumnType::Long},
            {"seq", engine::ColumnType::Long}};
        for (int i = 0; i < kPointsPerRow; ++i) {
            c.emplace_back("x" + std::to_string(i), engine::ColumnType::Double);
            c.emplace_back("y" + std::to_string(i), engine::ColumnType::Double);
        }
        return c;
    }();
    return list;
}

daoGeomTab::daoGeomTab(const daoGeomTabOpts& options)
    : database_(options.database), dataset_(options.dataset) {}

daoGeomTab::~daoGeomTab() {
    try {
        if (recordSet_ && recordSet_->isOpen()) recordSet_->close();
    } catch (...) {
        // A destructor cannot report; the engine has committed what it could.
    }
}

void daoGeomTab::openRs(const std::string& name) {
    recordSet_ = dataset::openRows(*database_, name, dataset_);
    colGid_ = recordSet_->columnIndex("gid");
    colEseq_ = recordSet_->columnIndex("eseq");
    colEtype_ = recordSet_->columnIndex("etype");
    colSeq_ = recordSet_->columnIndex("seq");
    for (int i = 0; i < kPointsPerRow; ++i) {
        colX_[i] = recordSet_->columnIndex("x" + std::to_string(i));
        colY_[i] = recordSet_->columnIndex("y" + std::to_string(i));
    }
}

void daoGeomTab::closeRs() {
    if (recordSet_) recordSet_->close();
}

void daoGeomTab::pauseRs() {
    if (recordSet_ && recordSet_->isOpen()) recordSet_->rowsPaused();
}

int daoGeomTab::peekElement(int gid) const {
    if (gid >= 0 && gid < kDenseLimit) {
        const auto index = static_cast<size_t>(gid);
        const std::int32_t next = index < elementByGid_.size() ? elementByGid_[index] : 0;
        return next == 0 ? 1 : next;
    }
    auto it = elementOther_.find(gid);
    return it == elementOther_.end() ? 1 : it->second;
}

int daoGeomTab::nextElement(int gid) {
    if (gid >= 0 && gid < kDenseLimit) {
        auto index = static_cast<size_t>(gid);
        if (index >= elementByGid_.size()) elementByGid_.resize(index + 1 + index / 2, 0);
        std::int32_t& next = elementByGid_[index];
        if (next == 0) next = 1;
        return next++;
    }
    auto [it, inserted] = elementOther_.try_emplace(gid, 1);
    return it->second++;
}

void daoGeomTab::writeRow(int gid, int eseq, int seq, std::pair<double, double> p0,
                          std::pair<double, double> p1, bool secondPoint) {
    if (!recordSet_ || !recordSet_->isOpen()) {
        throw EXkolvari("EXkolvari", 2, "kein Recordset fuer Geometrie definiert", "daoGeomTab",
                        "writeLine", __LINE__, "kolvari/daoattrs");
    }
    // Ids and counters are whole numbers of the system's own, and the points come rounded:
    // a conversion writes millions of them.
    recordSet_->addNew();
    recordSet_->setWhole(colGid_, gid);
    recordSet_->setWhole(colEseq_, eseq);
    recordSet_->setWhole(colEtype_, kLineString);
    recordSet_->setWhole(colSeq_, seq);
    recordSet_->setReal(colX_[0], p0.first);
    recordSet_->setReal(colY_[0], p0.second);
    recordSet_->setReal(colX_[1], secondPoint ? p1.first : 0.0);
    recordSet_->setReal(colY_[1], secondPoint ? p1.second : 0.0);
    recordSet_->update();
}

void daoGeomTab::writeLine(int gid, const daoGeomRec& points) {
    const int eseq = nextElement(gid);
    const int count = points.size();
    if (count == 0) return;
    // Each point is rounded once, on the number itself; a row shares its end with the next.
    auto rounded = [&points](int k) {
        const std::pair<double, double> p = points.getPoint(k);
        return std::pair<double, double>(roundCoordinate(p.first), roundCoordinate(p.second));
    };
    std::pair<double, double> from = rounded(0);
    if (count == 1) {
        // A line of a single point still leaves a row, with a zero end point.
        writeRow(gid, eseq, 0, from, {0, 0}, false);
        return;
    }
    for (int k = 0; k + 1 < count; ++k) {
        const std::pair<double, double> to = rounded(k + 1);
        writeRow(gid, eseq, k, from, to, true);
        from = to;
    }
}
