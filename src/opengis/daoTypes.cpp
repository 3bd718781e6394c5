/*
 * Turns the values of an object line into the cells of a row, one attribute at a time. A setField
 * takes its values from index onwards, moves index past them and writes a cell or null; a
 * half-given point ends in EXattrkonvert. Relations and geometries store whole numbers: object
 * numbers come from the target table, geometry numbers from the attribute's geometry record set.
 * The attribute's State carries the current geometry number from setField or setLineObject to the
 * polylines that follow, so those calls must come first.
 */
#include "opengis/daoTypes.h"

#include <cctype>

#include "basics/bxex.h"
#include "itf/LineTokenizer.h"
#include "opengis/scaledNumber.h"

namespace {
constexpr const char* kSource = "kolvari/daoattrs";

// Reads a whole number the way atol does: leading blanks, a sign, the digits that follow.
long leadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // From nine digits on, further digits are passed over without being added, which keeps the
        // value below 1000000000 and inside a 32-bit long: "12345678901" gives 123456789.
        if (value < 100000000) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string_view part(std::string_view text, size_t from, size_t count) {
    // substr throws when the start lies beyond the end, so a token that is too short yields an
    // empty part, which leadingNumber reads as 0.
    if (from >= text.size()) return {};
    return text.substr(from, count);
}

[[noreturn]] void conversionFailure(int number, const char* message, const char* className) {
    throw EXattrkonvert("EXattrkonvert", number, message, className, "setField", __LINE__, kSource);
}
}  // namespace

daoTabelle::daoTabelle() = default;
daoTabelle::~daoTabelle() = default;

int daoTabelle::getOid(std::string_view tid) {
    const int oid = oids.findOrAdd(tid, nextOid);
    // Numbers already handed out are below nextOid, so getting nextOid back means the TID was new.
    // The first TID gets 0 and moves nextOid to 1; meeting it again returns 0 and moves nothing.
    if (oid == nextOid) ++nextOid;
    return oid;
}

void daoText::setField(const Attribut& attribute, LineTokenizer& line, int& index,
                       engine::Recordset& recordSet) {
    // The index moves on before the null test, because an empty value still takes up a place in
    // the line and the next attribute must start behind it.
    int at = index++;
    int col = column(attribute, state(attribute), recordSet, 0);
    if (line.isNull(at)) {
        recordSet.setNull(col);
        return;
    }
    recordSet.setValue(col, line.codes().decodeBlanks(line.get(at), decoded_));
}

void daoDatum::setField(const Attribut& attribute, LineTokenizer& line, int& index,
                        engine::Recordset& recordSet) {
    int at = index++;
    int col = column(attribute, state(attribute), recordSet, 0);
    if (line.isNull(at)) {
        recordSet.setNull(col);
        return;
    }
    std::string_view token = line.get(at);
    engine::DateValue date;
    date.year = static_cast<int>(leadingNumber(part(token, 0, 4)));
    date.month = static_cast<int>(leadingNumber(part(token, 4, 2)));
    // The day is taken from the end of the token, not from a fixed position: "19990315" gives year
    // 1999, month 3 and day 15.
    date.day =
        static_cast<int>(leadingNumber(token.size() >= 2 ? token.substr(token.size() - 2) : token));
    recordSet.setDate(col, date);
}

// ---- coordinates and areas ----

// East and north: a coordinate and the point of an area.
static const std::vector<daoAttribut::Column>& eastNorthColumns() {
    // The order matters: setField asks column() for east as 0 and north as 1.
    static const std::vector<daoAttribut::Column> list = {{"_re", engine::ColumnType::Double},
                                                          {"_ho", engine::ColumnType::Double}};
    return list;
}

const std::vector<daoAttribut::Column>& daoKoord2::columns() const { return eastNorthColumns(); }

const std::vector<daoAttribut::Column>& daoGebiet::columns() const { return eastNorthColumns(); }

const std::vector<daoAttribut::Column>& daoKoord3::columns() const {
    static const std::vector<Column> list = {{"_re", engine::ColumnType::Double},
                                             {"_ho", engine::ColumnType::Double},
                                             {"_z", engine::ColumnType::Double}};
    return list;
}

namespace {
class PointWriter {
public:
    PointWriter(LineTokenizer& line, int first, engine::Recordset& recordSet)
        : line_(line), first_(first), recordSet_(recordSet) {}
    bool given(int k) const { return !line_.isNull(first_ + k); }
    // A coordinate may carry a scale factor like any number of the file.
    void set(int column, int k) {
        const std::string_view token = line_.get(first_ + k);
        // unscaleNumber fills plain_ only for a scaled number; any other token goes to the record
        // set as it stands. plain_ is a member, so the view of it stays valid during the call.
        recordSet_.setValue(column,
                            unscaleNumber(token, plain_) ? std::string_view(plain_) : token);
    }
    void clear(int column) { recordSet_.setNull(column); }

private:
    LineTokenizer& line_;
    int first_;
    engine::Recordset& recordSet_;
    std::string plain_;
};
}  // namespace

// East and north of a point; coordinates and areas differ only in their failure numbers.
static void writePoint2(LineTokenizer& line, int& index, engine::Recordset& recordSet, int colEast,
                        int colNorth, int eastNullNumber, int northNullNumber,
                        const char* className) {
    // The writer copies index, so it must be built before index advances. With index 4 it reads
    // values 4 and 5, and the caller goes on at 6, even when a failure is thrown.
    PointWriter p(line, index, recordSet);
    index += 2;
    // Without an east value both cells become null before north is looked at, so a stray north
    // value is reported but never stored. Both values missing is simply a null point.
    if (!p.given(0)) {
        p.clear(colEast);
        p.clear(colNorth);
        if (p.given(1))
            conversionFailure(eastNullNumber, "Ostwert ist NULL, Nordwert ist nicht NULL",
                              className);
        return;
    }
    p.set(colEast, 0);
    if (!p.given(1))
        conversionFailure(northNullNumber, "Ostwert ist nicht NULL, Nordwert ist NULL", className);
    p.set(colNorth, 1);
}

void daoKoord2::setField(const Attribut& attribute, LineTokenizer& line, int& index,
                         engine::Recordset& recordSet) {
    State& s = state(attribute);
    int east = column(attribute, s, recordSet, 0), north = column(attribute, s, recordSet, 1);
    writePoint2(line, index, recordSet, east, north, 8, 5, "daoKoord2");
}

void daoGebiet::setField(const Attribut& attribute, LineTokenizer& line, int& index,
                         engine::Recordset& recordSet) {
    State& s = state(attribute);
    int east = column(attribute, s, recordSet, 0), north = column(attribute, s, recordSet, 1);
    writePoint2(line, index, recordSet, east, north, 1, 2, "daoGebiet");
}

void daoGebiet::setLineObject(const Attribut& attribute, LineTokenizer&) {
    // Every boundary line gets a fresh geometry number, so nothing has to be looked up from the
    // line itself.
    state(attribute).currentGid = getGeomRs(attribute).newGid();
}

void daoKoord3::setField(const Attribut& attribute, LineTokenizer& line, int& index,
                         engine::Recordset& recordSet) {
    State& s = state(attribute);
    int cols[3];
    for (int k = 0; k < 3; ++k) cols[k] = column(attribute, s, recordSet, k);
    PointWriter p(line, index, recordSet);
    index += 3;
    // East decides for the whole point: if it is missing, all three cells are cleared, and a north
    // or height that is given anyway is reported, north first.
    if (!p.given(0)) {
        for (int c : cols) p.clear(c);
        if (p.given(1))
            conversionFailure(6, "Ostwert ist NULL, Nordwert ist nicht NULL", "daoKoord3");
        // The escape writes the o-umlaut as one Latin-1 byte, whatever the encoding of the source.
        // It ends before the "h", which is no hex digit.
        if (p.given(2))
            conversionFailure(7, "Ostwert ist NULL, H\xF6henwert ist nicht NULL", "daoKoord3");
        return;
    }
    p.set(cols[0], 0);
    if (!p.given(1)) conversionFailure(3, "Ostwert ist nicht NULL, Nordwert ist NULL", "daoKoord3");
    p.set(cols[1], 1);
    if (!p.given(2))
        conversionFailure(4, "Ostwert ist nicht NULL, H\xF6henwert ist NULL", "daoKoord3");
    p.set(cols[2], 2);
}

// ---- relations ----

const std::vector<daoAttribut::Column>& daoBezAttribut::columns() const {
    static const std::vector<Column> list = {{"", engine::ColumnType::Long}};
    return list;
}

void daoBezAttribut::setField(const Attribut& attribute, LineTokenizer& line, int& index,
                              engine::Recordset& recordSet) {
    int at = index++;
    int col = column(attribute, state(attribute), recordSet, 0);
    if (line.isNull(at)) {
        recordSet.setNull(col);
        return;
    }
    auto& target = dynamic_cast<daoTabelle&>(get_Definition());
    // A reference may come before its object. getOid then reserves the number, and the object gets
    // the same one when its own TID is looked up there later.
    recordSet.setWhole(col, target.getOid(line.get(at)));
}

// ---- lines and surfaces ----

const std::vector<daoAttribut::Column>& daoLinientyp::columns() const {
    static const std::vector<Column> list = {{"", engine::ColumnType::Long}};
    return list;
}

// The index is left alone, since a line attribute has no value in the object line; its points
// follow separately. The new number goes both into the row and into currentGid, which ties the two
// together.
void daoLinientyp::setField(const Attribut& attribute, LineTokenizer&, int&,
                            engine::Recordset& recordSet) {
    State& s = state(attribute);
    int col = column(attribute, s, recordSet, 0);
    s.currentGid = getGeomRs(attribute).newGid();
    recordSet.setWhole(col, s.currentGid);
}

const std::vector<daoAttribut::Column>& daoEinzelflaeche::columns() const {
    static const std::vector<Column> list = {{"", engine::ColumnType::Long}};
    return list;
}

void daoEinzelflaeche::setField(const Attribut& attribute, LineTokenizer&, int&,
                                engine::Recordset& recordSet) {
    State& s = state(attribute);
    int col = column(attribute, s, recordSet, 0);
    int gid = getGeomRs(attribute).newGid();
    if (!s.surfaceGids) s.surfaceGids = std::make_unique<Tid2Oid>();
    // Boundary lines name their object by TID, so the number is filed under the TID of the current
    // object. s.tid must therefore be set before this call.
    s.surfaceGids->add(s.tid, gid);
    recordSet.setWhole(col, gid);
}

void daoEinzelflaeche::setLineObject(const Attribut& attribute, LineTokenizer& line) {
    State& s = state(attribute);
    // Value 2 of a boundary line holds the TID of the object it belongs to. Lines with the same
    // reference get the same geometry number, which gathers them into one surface.
    std::string_view reference = line.get(2);
    if (!s.surfaceGids) s.surfaceGids = std::make_unique<Tid2Oid>();
    s.currentGid = s.surfaceGids->get(reference);
}

daoAttribut* daoAttributOf(const Attribut& attribute) {
    if (attribute.has_lokalattribut()) {
        // The model type and daoAttribut are separate bases of one object, so the cast goes across
        // the hierarchy and gives null for a plain model type.
        Attributtyp* typ = attribute.get_lokalattribut().find_typ();
        return typ ? dynamic_cast<daoAttribut*>(typ) : nullptr;
    }
    if (attribute.bezattribut) return dynamic_cast<daoAttribut*>(attribute.bezattribut.get());
    return nullptr;
}

const AttrDef* lineAttributesOf(const Attribut& attribute) {
    if (!attribute.has_lokalattribut()) return nullptr;
    // A missing type and a type that is no surface or area both come out of the cast as null. An
    // empty definition also counts as none, so callers need to test only for null; the result
    // still belongs to the model.
    auto* surface = dynamic_cast<const Flaechentyp*>(attribute.get_lokalattribut().find_typ());
    if (!surface || !surface->linattrDef || surface->linattrDef->attribute.empty()) return nullptr;
    return surface->linattrDef.get();
}
