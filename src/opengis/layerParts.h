// Pieces every kind of map layer is made with: where its points lie, how its table is named and
// how a point of a line is read.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "engine/engine.h"
#include "geometry/geometry.h"
#include "opengis/layerReference.h"

class Attributtyp;
class LineTokenizer;

// The coordinate domain of a type's points: its own for a coordinate, its vertices' for a line,
// surface or area; none for a type without points or with an undefined vertex domain.
struct PointDomain {
    std::optional<CoordinateDomain> domain;
    bool withZ = false;  // the file gives a height with each point
};
PointDomain pointDomainOf(const Attributtyp* type);

// A layer table's name: `base` shortened by the rule of the table names so that it fits before
// `suffix` within 63 characters and within `maxBytes` bytes of UTF-8 (0: no such limit), then
// told apart from the `taken` names (lower case) by "_2", "_3" ... before the suffix. The name
// is added to `taken`.
std::string layerTableName(const std::string& base, const std::string& suffix, int maxBytes,
                           std::set<std::string>& taken);

// `base`, or `base` with "_2", "_3" ... where a column of that name (lower case) is taken.
std::string freeColumnName(const std::string& base, const std::set<std::string>& taken);

// The point whose coordinates start at token `first`; an undefined coordinate counts as 0.
geometry::Point pointOfTokens(LineTokenizer& line, int first, bool withZ);

// The spatial index of a layer's geometry column.
engine::IndexRequest spatialIndexOn(const std::string& table, const std::string& column);

// "(2600000.000, 1200000.000)": where a protocol line says a fault is.
std::string placeText(const geometry::Point& p);
