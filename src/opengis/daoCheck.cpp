/*
 * Checks the values of a transfer file against the model's domains as the objects pass, and
 * reports breaches through yyerr. beginObjects or beginLineAttributes selects the current rules,
 * built from the entries on first use; object and lineObject then test a line, where spans[i] is
 * the token range of entry i. References to objects not met yet are kept as number pairs, thinned
 * out by tableEnded and reported by topicEnded. Vertices go a separate way: beginLine fixes the
 * bounds that the following calls of point are held against.
 */
#include "opengis/daoCheck.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "interlis/iliDatDef.h"
#include "interlis/yyerr.h"
#include "itf/LineTokenizer.h"
#include "opengis/daoTypes.h"
#include "opengis/scaledNumber.h"

namespace {

std::string qualifiedName(const Tabelle& table) {
    return table.thema ? table.thema->name + "." + table.name : table.name;
}

// The text of a number of the file as the conversion stores it: a scaled one ("2S10") as the
// plain decimal it means, in `plain`.
std::string_view numberText(std::string_view token, std::string& plain) {
    return unscaleNumber(token, plain) ? std::string_view(plain) : token;
}

// A number of the file as the engine reads it; false for what is no plain number (the engine
// reports that itself).
bool parseNumber(std::string_view token, double& value) {
    // std::from_chars accepts no leading plus sign, so it is dropped first: "+12.5" gives 12.5.
    // Requiring the end of the token makes "12x" fail instead of passing as 12.
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end == token.data() + token.size();
}

// Differs from parseNumber in that "5.0" fails here: parsing stops at the point, before the end of
// the token.
bool parseWhole(std::string_view token, long& value) {
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end == token.data() + token.size();
}

// The decimals a number is written with, trailing zeros not counted ("5.0" has none); -1 for a
// number with an exponent, whose decimals are not its own.
int writtenDecimals(std::string_view token) {
    // For "3.1400" the point is at 1 and the end moves back from 6 to 4, which gives 4 - 1 - 1 = 2
    // decimals. The -1 for an exponent stays below any permitted count of 0 or more, so such a
    // number is not reported for its decimals.
    if (token.find_first_of("eE") != std::string_view::npos) return -1;
    const std::size_t dot = token.find('.');
    if (dot == std::string_view::npos) return 0;
    std::size_t end = token.size();
    while (end > dot + 1 && token[end - 1] == '0') --end;
    return static_cast<int>(end - dot - 1);
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    // The number of places is held within 0 to 12, so a negative count from a domain prints a
    // whole number.
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 12), value);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The leaves of an enumeration are its codes, numbered from 0 in the order written. Counted with
// a stack of its own, as the enumeration is deleted.
int leafCount(const Aufzaehlung& enumeration) {
    // An element with a sub-enumeration is not a code itself, only its leaves are. For (a, b (b1,
    // b2), c) the first round counts a and c and puts b's list on the stack, the second counts b1
    // and b2: 4 codes, 0 to 3. The order of the visits does not matter for the sum.
    int count = 0;
    std::vector<const Aufzaehlung*> open{&enumeration};
    while (!open.empty()) {
        const Aufzaehlung* next = open.back();
        open.pop_back();
        for (const Element* e : partsOf(next->elemente)) {
            if (e->unterAufzaehlung)
                open.push_back(e->unterAufzaehlung.get());
            else
                ++count;
        }
    }
    return count;
}

// The decimals of a coordinate bound as written are not kept; bounds are shown with three.
constexpr int kCoordDecimals = 3;

// Index 0 is east and 1 is north. The bounds themselves belong to the box, so a point exactly on
// an edge is inside.
struct Box {
    double min[2] = {0, 0};
    double max[2] = {0, 0};
    bool contains(double east, double north) const {
        return east >= min[0] && east <= max[0] && north >= min[1] && north <= max[1];
    }
    std::string text() const {
        return "<" + fixed(min[0], kCoordDecimals) + " " + fixed(min[1], kCoordDecimals) +
               "> .. <" + fixed(max[0], kCoordDecimals) + " " + fixed(max[1], kCoordDecimals) + ">";
    }
};

// The east and north bounds of a coordinate domain; false for a type that is none.
bool boxOf(const Attributtyp* type, Box& box, double* heightMin = nullptr,
           double* heightMax = nullptr) {
    // A null type fails both casts and gives false. The heights are written only for a Koord3 and
    // only where the caller passed a place for them; otherwise they keep their values.
    if (auto* c = dynamic_cast<const Koord2*>(type)) {
        box = {{c->minOst, c->minNord}, {c->maxOst, c->maxNord}};
        return true;
    }
    if (auto* c = dynamic_cast<const Koord3*>(type)) {
        box = {{c->minOst, c->minNord}, {c->maxOst, c->maxNord}};
        if (heightMin) *heightMin = c->minHoehe;
        if (heightMax) *heightMax = c->maxHoehe;
        return true;
    }
    return false;
}

// The vertex domain of a polyline, surface or area type.
const Attributtyp* vertexDomain(const Attributtyp* type) {
    // Gives null for a type without vertices, for vertices without a coordinate type and for a
    // null type, so the result can go straight into boxOf.
    const Stuetzpunkte* vertices = nullptr;
    if (auto* line = dynamic_cast<const Linientyp*>(type)) vertices = line->stuetzpunkte.get();
    if (auto* surface = dynamic_cast<const Flaechentyp*>(type))
        vertices = surface->stuetzpunkte.get();
    if (!vertices || !vertices->koordtyp) return nullptr;
    return vertices->koordtyp->find_typ();
}

const Attributtyp* typeOf(const Attribut& attribute) {
    return attribute.has_lokalattribut() ? attribute.get_lokalattribut().find_typ() : nullptr;
}

}  // namespace

// What one attribute's value must satisfy, worked out once so that checking a line needs no more
// type casts. The kind decides which of the other fields count; None leaves only the test whether
// a mandatory value is given.
struct ValueCheck::Rule {
    enum Kind { None, Text, Number, Codes, Coord, Reference };
    Kind kind = None;
    const Attribut* attribute = nullptr;
    bool mandatory = false;
    int length = 0;    // Text
    int codes = 0;     // Codes: 0 .. codes - 1
    double min = 0;    // Number
    double max = 0;    // Number
    int decimals = 0;  // Number
    Box box;           // Coord
    bool height = false;
    double heightMin = 0, heightMax = 0;
    daoTabelle* target = nullptr;  // Reference
    Waiting* waiting = nullptr;    // Reference: its references to objects not seen yet

    void setNumber(double low, double high, int places) {
        kind = Number;
        min = low;
        max = high;
        decimals = places;
    }
};

// The open references of one reference attribute. They are kept as object numbers, and the TIDs
// are looked up only when a message needs them.
struct ValueCheck::Waiting {
    const Attribut* attribute;
    daoTabelle* from;
    daoTabelle* target;
    std::vector<std::pair<int, int>> refs;  // (object number of the referrer, of the target)
};

// The rules and the progress of one table. An entry may at first hold nothing but its empty lists,
// when another table refers to this one before its own objects begin. For a line attribute table
// `table` stays null. identEntries and identKeys run in parallel: position k in both belongs to
// the same key.
struct ValueCheck::TableRules {
    daoTabelle* table = nullptr;
    std::string name;
    std::vector<Rule> rules;
    // The entries of each IDENT key and the keys met so far.
    std::vector<std::vector<std::size_t>> identEntries;
    std::vector<std::unordered_set<std::string>> identKeys;
    std::vector<bool> seen;  // by object number: the table's own objects met
};

ValueCheck::ValueCheck() = default;
ValueCheck::~ValueCheck() = default;

ValueCheck::TableRules& ValueCheck::rulesFor(daoTabelle& table, const Entries& entries) {
    auto& slot = tables_[&table];
    // An entry without rules may have been made by buildRules for a reference target, so it is
    // filled now instead of being taken as ready.
    if (slot && !slot->rules.empty()) return *slot;
    if (!slot) slot = std::make_unique<TableRules>();
    TableRules& t = *slot;
    t.table = &table;
    t.name = qualifiedName(table);
    // The entry must already be in tables_ at this point: a table that refers to itself finds it
    // there as its own target.
    buildRules(t, &table, entries);
    for (const IdentDef* ident : partsOf(table.get_attrdef().identdefs)) {
        std::vector<std::size_t> members;
        for (const Attribut* key : ident->attribute)
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first == key) members.push_back(i);
        // Skipped in both lists at once, which keeps identEntries and identKeys parallel.
        if (members.empty()) continue;
        t.identEntries.push_back(std::move(members));
        t.identKeys.emplace_back();
    }
    return t;
}

// The rules of `entries`; references are followed only from a table's own objects.
void ValueCheck::buildRules(TableRules& t, daoTabelle* table, const Entries& entries) {
    // Rule i belongs to entry i, and so to spans[i] of a line; every entry gets a rule, even one
    // that checks nothing. With a null table, references get no waiting list and are therefore not
    // followed.
    t.rules.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Attribut& a = *entries[i].first;
        Rule& r = t.rules[i];
        r.attribute = &a;
        r.mandatory = a.optional == 0;
        if (a.bezattribut) {
            r.kind = Rule::Reference;
            r.target = dynamic_cast<daoTabelle*>(a.bezattribut->Definition);
            if (r.target && table) {
                // The target's entry is made here so that checkValues can read its `seen` without
                // a null test, even if no object of the target has come yet.
                auto& targetRules = tables_[r.target];
                if (!targetRules) targetRules = std::make_unique<TableRules>();
                // Held by unique_ptr because the rule keeps a plain pointer to it, which has to
                // survive the growth of waiting_.
                waiting_.push_back(std::make_unique<Waiting>(Waiting{&a, table, r.target, {}}));
                r.waiting = waiting_.back().get();
            }
            continue;
        }
        const Attributtyp* type = typeOf(a);
        if (auto* text = dynamic_cast<const ::Text*>(type)) {
            r.kind = Rule::Text;
            r.length = text->laenge;
        } else if (auto* e = dynamic_cast<const Aufzaehlung*>(type)) {
            r.kind = Rule::Codes;
            r.codes = leafCount(*e);
        } else if (dynamic_cast<const HorizAlignment*>(type)) {
            r.kind = Rule::Codes;
            r.codes = 3;  // Left, Center, Right
        } else if (dynamic_cast<const VertAlignment*>(type)) {
            r.kind = Rule::Codes;
            r.codes = 5;  // Top, Cap, Half, Base, Bottom
        } else if (auto* n = dynamic_cast<const Bereich*>(type)) {
            r.setNumber(n->min, n->max, n->decimals);
        } else if (auto* n = dynamic_cast<const Laenge*>(type)) {
            r.setNumber(n->min, n->max, n->decimals);
        } else if (auto* n = dynamic_cast<const Flaechenmass*>(type)) {
            r.setNumber(n->min, n->max, n->decimals);
        } else if (auto* n = dynamic_cast<const Winkel*>(type)) {
            r.setNumber(n->min, n->max, n->decimals);
        } else if (boxOf(type, r.box, &r.heightMin, &r.heightMax)) {
            r.kind = Rule::Coord;
            r.height = dynamic_cast<const Koord3*>(type) != nullptr;
        } else if (dynamic_cast<const Gebiet*>(type)) {
            // The point of an area lies in the area's vertex domain.
            if (boxOf(vertexDomain(type), r.box)) r.kind = Rule::Coord;
        } else if (dynamic_cast<const Datum*>(type)) {
            r.kind = Rule::None;  // only whether it is given
        } else {
            r.mandatory = false;  // lines and surfaces have no value in the object line
        }
    }
}

void ValueCheck::beginObjects(daoTabelle& table, const Entries& entries) {
    // Has to come before the table's calls of object(), which takes its rules from current_ and
    // does nothing while that is null.
    current_ = &rulesFor(table, entries);
}

void ValueCheck::report(const std::string& attribute, const std::string& text) const {
    // The literal is split after \xFC because the "f" that follows is a hexadecimal digit and
    // would otherwise be read as part of the escape.
    std::string line =
        "Pr\xFC"
        "fung: Tabelle <" +
        (current_ ? current_->name : std::string()) + ">, Objekt <" + tid_ + ">";
    if (!attribute.empty()) line += ", Attribut <" + attribute + ">";
    yyerr::instance().error(line + ": " + text);
}

void ValueCheck::object(std::string_view tid, const LineTokenizer& line, const Spans& spans) {
    if (!current_) return;
    TableRules& t = *current_;
    // Stored before any check, as report() names the object by it.
    tid_.assign(tid.data(), tid.size());

    const int oid = t.table->getOid(tid);
    // The object number serves as index. Numbers need not come in order, because references ask
    // for them too, so the list grows to oid + 1: number 7 on a list of 3 makes it 8 long, with
    // the gap marked as not met.
    if (static_cast<std::size_t>(oid) >= t.seen.size()) t.seen.resize(oid + 1, false);
    if (t.seen[oid])
        report("", "die TID kommt in der Tabelle mehrfach vor");
    else
        t.seen[oid] = true;

    checkValues(t, line, spans, oid);
    checkKeys(t, line, spans);
}

void ValueCheck::beginLineAttributes(const Tabelle& table, const Attribut& geometry,
                                     const Entries& entries) {
    // Keyed by the geometry attribute, since each surface or area attribute of a table can have
    // line attributes of its own. In messages they go by the table's name, an underscore and the
    // attribute's name.
    auto& slot = lineTables_[&geometry];
    if (!slot) {
        slot = std::make_unique<TableRules>();
        slot->name = qualifiedName(table) + "_" + geometry.name;
        buildRules(*slot, nullptr, entries);
    }
    current_ = slot.get();
}

void ValueCheck::lineObject(std::string_view tid, const LineTokenizer& line, const Spans& spans) {
    if (!current_) return;
    tid_.assign(tid.data(), tid.size());
    // The lines have no object number here. The -1 is never stored, because rules built without a
    // table have no waiting list.
    checkValues(*current_, line, spans, -1);
}

void ValueCheck::checkValues(TableRules& t, const LineTokenizer& line, const Spans& spans,
                             int oid) {
    // Spans and rules should match one to one; the smaller count keeps both indexes within range
    // if they do not.
    const std::size_t count = std::min(spans.size(), t.rules.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Rule& r = t.rules[i];
        const std::pair<int, int> s = spans[i];
        // An empty span means that the attribute has no token in the object line, so there is
        // nothing to test, not even whether it is mandatory.
        if (s.first >= s.second) continue;
        bool given = false;
        // One defined token is enough for a value to count as given: a coordinate with east but no
        // north is not reported as missing.
        for (int k = s.first; k < s.second; ++k) given = given || !line.isNull(k);
        if (!given) {
            if (r.mandatory)
                report(r.attribute->name, "kein Wert, das Attribut ist nicht optional");
            continue;
        }
        if (line.isNull(s.first)) continue;  // a half-given point is the conversion's report
        const std::string_view token = line.get(s.first);
        switch (r.kind) {
            case Rule::Text:
                if (static_cast<int>(token.size()) > r.length)
                    report(r.attribute->name, "<" + std::string(token) + "> ist l\xE4nger als " +
                                                  std::to_string(r.length) + " Zeichen");
                break;
            case Rule::Codes: {
                long code = 0;
                // Only whole numbers are judged here. With 4 codes, "4" and "-1" are reported and
                // "3" passes; text that is no whole number is left alone.
                if (parseWhole(token, code) && (code < 0 || code >= r.codes))
                    report(r.attribute->name, "<" + std::string(token) +
                                                  "> ist kein Code der Aufz\xE4hlung (0 .. " +
                                                  std::to_string(r.codes - 1) + ")");
                break;
            }
            case Rule::Number: {
                double value = 0;
                std::string plain;
                const std::string_view number = numberText(token, plain);
                if (!parseNumber(number, value)) break;
                // At most one message per number: the decimals are looked at only if the value is
                // in range. They are counted on the unscaled text and without trailing zeros, so
                // with 2 permitted decimals "3.145" is reported and "3.140" is not.
                if (value < r.min || value > r.max)
                    report(r.attribute->name,
                           "<" + std::string(token) + "> liegt nicht im Bereich " +
                               fixed(r.min, r.decimals) + " .. " + fixed(r.max, r.decimals));
                else if (writtenDecimals(number) > r.decimals)
                    report(r.attribute->name, "<" + std::string(token) +
                                                  "> hat mehr Dezimalstellen als " +
                                                  std::to_string(r.decimals));
                break;
            }
            case Rule::Coord: {
                // East and north are judged together, so without a defined north there is no
                // comparison.
                if (s.second - s.first < 2 || line.isNull(s.first + 1)) break;
                const std::string_view northToken = line.get(s.first + 1);
                double east = 0, north = 0;
                std::string plainEast, plainNorth, plainHeight;
                if (!parseNumber(numberText(token, plainEast), east) ||
                    !parseNumber(numberText(northToken, plainNorth), north))
                    break;
                std::string value = std::string(token) + " " + std::string(northToken);
                bool inside = r.box.contains(east, north);
                // The height takes part only if the domain has one and the line gives it as a
                // readable number; otherwise east and north alone decide.
                if (r.height && s.second - s.first >= 3 && !line.isNull(s.first + 2)) {
                    const std::string_view heightToken = line.get(s.first + 2);
                    double height = 0;
                    if (parseNumber(numberText(heightToken, plainHeight), height)) {
                        value += " " + std::string(heightToken);
                        inside = inside && height >= r.heightMin && height <= r.heightMax;
                    }
                }
                if (!inside) {
                    std::string range = r.box.text();
                    if (r.height)
                        range += ", H\xF6he " + fixed(r.heightMin, kCoordDecimals) + " .. " +
                                 fixed(r.heightMax, kCoordDecimals);
                    report(r.attribute->name,
                           "Koordinate <" + value + "> liegt nicht im Bereich " + range);
                }
                break;
            }
            case Rule::Reference: {
                if (!r.target || !r.waiting) break;
                // The number alone does not show that the target exists, only its mark in `seen`
                // does. A reference to an object already met is settled here; one that points
                // ahead waits for the end of the table or topic.
                const int targetOid = r.target->getOid(token);
                const auto& targetSeen = tables_[r.target]->seen;
                if (static_cast<std::size_t>(targetOid) >= targetSeen.size() ||
                    !targetSeen[targetOid])
                    r.waiting->refs.emplace_back(oid, targetOid);
                break;
            }
            case Rule::None:
                break;
        }
    }
}

void ValueCheck::checkKeys(TableRules& t, const LineTokenizer& line, const Spans& spans) {
    for (std::size_t k = 0; k < t.identEntries.size(); ++k) {
        // `key` is for comparing and `shown` for the message. The separator \x1F ends every part
        // in `key`, so that the parts "1", "23" and "12", "3" stay different. An undefined part
        // goes in as "@", which makes two undefined parts equal.
        std::string key;
        std::string shown;
        std::string names;
        // A key with a line or surface in it has no values in the object line to compare.
        bool comparable = true;
        for (std::size_t i : t.identEntries[k])
            comparable = comparable && i < spans.size() && spans[i].first < spans[i].second;
        if (!comparable) continue;
        for (std::size_t i : t.identEntries[k]) {
            if (!names.empty()) names += ", ";
            names += t.rules[i].attribute->name;
            for (int j = spans[i].first; j < spans[i].second; ++j) {
                const std::string_view v = line.isNull(j) ? std::string_view("@") : line.get(j);
                key.append(v.data(), v.size());
                key.push_back('\x1F');
                if (!shown.empty()) shown += " ";
                shown.append(v.data(), v.size());
            }
        }
        // insert() tells whether the key is new. The first object with a key passes and each later
        // one with the same key is reported.
        if (!t.identKeys[k].insert(std::move(key)).second)
            report("", "Schl\xFCssel (" + names + ") <" + shown + "> kommt mehrfach vor");
    }
}

void ValueCheck::tableEnded(const Tabelle& table) {
    // Settles the references whose target has turned up since they were noted. Those left over are
    // not reported yet and stay until topicEnded.
    auto it = tables_.find(&table);
    if (it == tables_.end()) return;
    const std::vector<bool>& seen = it->second->seen;
    for (auto& w : waiting_) {
        if (w->target != &table) continue;
        auto& refs = w->refs;
        refs.erase(std::remove_if(refs.begin(), refs.end(),
                                  [&](const std::pair<int, int>& r) {
                                      // Numbers beyond the list belong to objects that were never
                                      // met, so the size is tested before the element is read.
                                      return static_cast<std::size_t>(r.second) < seen.size() &&
                                             seen[r.second];
                                  }),
                   refs.end());
    }
}

void ValueCheck::topicEnded() {
    for (auto& w : waiting_) {
        // Run again for each list, because a target may have been met after the last call for its
        // table. What remains afterwards points to objects that did not come.
        tableEnded(*w->target);
        if (w->refs.empty()) continue;
        // The TIDs of the numbers to name, looked up once.
        std::unordered_map<int, std::string> fromTids, targetTids;
        for (const auto& [from, target] : w->refs) {
            // Indexing with [] only makes an empty entry, which marks the number as wanted; the
            // passes over the TIDs below fill in just those.
            fromTids[from];
            targetTids[target];
        }
        w->from->oids.forEach([&](std::string_view tid, int oid) {
            if (auto f = fromTids.find(oid); f != fromTids.end()) f->second.assign(tid);
        });
        w->target->oids.forEach([&](std::string_view tid, int oid) {
            if (auto f = targetTids.find(oid); f != targetTids.end()) f->second.assign(tid);
        });
        const std::string fromName = qualifiedName(*w->from);
        const std::string targetName = qualifiedName(*w->target);
        for (const auto& [from, target] : w->refs)
            yyerr::instance().error(
                "Pr\xFC"
                "fung: Tabelle <" +
                fromName + ">, Objekt <" + fromTids[from] + ">, Attribut <" + w->attribute->name +
                ">: Verweis <" + targetTids[target] + "> auf ein Objekt, das in Tabelle <" +
                targetName + "> nicht vorkommt");
        // Emptied after reporting, so that the next end of a topic does not repeat these messages;
        // the list itself stays, as rules point to it.
        w->refs.clear();
    }
}

void ValueCheck::beginLine(const Tabelle& table, const Attribut& attribute, std::string_view tid) {
    Box box;
    // Without a known coordinate domain the flag is false, and point() then ignores the vertices
    // of this line. It is set anew for each line, so bounds of an earlier line are not applied to
    // this one.
    lineChecked_ = boxOf(vertexDomain(typeOf(attribute)), box);
    if (!lineChecked_) return;
    lineBox_[0] = box.min[0];
    lineBox_[1] = box.min[1];
    lineBox_[2] = box.max[0];
    lineBox_[3] = box.max[1];
    // Names and TID are copied, so the messages for later vertices do not depend on the caller's
    // objects or on the token that held the TID.
    lineTable_ = qualifiedName(table);
    lineAttribute_ = attribute.name;
    lineTid_.assign(tid.data(), tid.size());
}

void ValueCheck::point(double east, double north) {
    if (!lineChecked_) return;
    // The limits count as inside, as in Box::contains. Each vertex outside gives its own message,
    // so one line can cause several.
    if (east >= lineBox_[0] && east <= lineBox_[2] && north >= lineBox_[1] && north <= lineBox_[3])
        return;
    const Box box{{lineBox_[0], lineBox_[1]}, {lineBox_[2], lineBox_[3]}};
    yyerr::instance().error(
        "Pr\xFC"
        "fung: Tabelle <" +
        lineTable_ + ">, Objekt <" + lineTid_ + ">, Attribut <" + lineAttribute_ +
        ">: St\xFCtzpunkt <" + fixed(east, kCoordDecimals) + " " + fixed(north, kCoordDecimals) +
        "> liegt nicht im Bereich " + box.text());
}
