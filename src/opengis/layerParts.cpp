/*
 * Stateless helpers that turn a model type, a wished name or a tokenised line into what a map
 * layer needs. Both naming helpers look up lower-cased names, so the sets passed in must hold
 * lower case. layerTableName records its result in the set itself; after freeColumnName the caller
 * has to, or the same name comes back again.
 */
#include "opengis/layerParts.h"

#include <cstdio>

#include "basics/textconv.h"
#include "interlis/iliDatDef.h"
#include "itf/LineTokenizer.h"
#include "opengis/coordinateToken.h"
#include "opengis/shortenName.h"

namespace {
constexpr int kMaxName = 63;
}

// A null type fails every cast and gives an empty domain.
PointDomain pointDomainOf(const Attributtyp* type) {
    const Stuetzpunkte* vertices = nullptr;
    if (auto* line = dynamic_cast<const Linientyp*>(type)) vertices = line->stuetzpunkte.get();
    if (auto* surface = dynamic_cast<const Flaechentyp*>(type))
        vertices = surface->stuetzpunkte.get();
    const Attributtyp* points = type;
    // Without a vertex domain `points` becomes null, so both casts below fail and no domain is
    // set.
    if (vertices) points = vertices->koordtyp ? vertices->koordtyp->find_typ() : nullptr;
    PointDomain result;
    if (auto* k2 = dynamic_cast<const Koord2*>(points)) {
        result.domain = CoordinateDomain{k2->minOst, k2->maxOst, k2->minNord, k2->maxNord};
    } else if (auto* k3 = dynamic_cast<const Koord3*>(points)) {
        result.domain = CoordinateDomain{k3->minOst, k3->maxOst, k3->minNord, k3->maxNord};
        result.withZ = true;
    }
    return result;
}

std::string layerTableName(const std::string& base, const std::string& suffix, int maxBytes,
                           std::set<std::string>& taken) {
    auto fits = [&](const std::string& name) {
        return maxBytes <= 0 || cp1252ToUtf8(name).size() <= static_cast<size_t>(maxBytes);
    };
    std::string name;
    for (int k = 1;; ++k) {
        const std::string tail = (k == 1 ? "" : "_" + std::to_string(k)) + suffix;
        // The tail is never shortened: a suffix of 5 characters leaves the base 58, and with "_2"
        // before it 56. An umlaut is one byte in CP1252 but two in UTF-8, so a name within 63
        // characters may still break maxBytes; the loop below then shortens the base afresh with
        // one character less each time.
        int room = kMaxName - static_cast<int>(tail.size());
        name = shortenName(base, room) + tail;
        while (!fits(name) && room > 1) name = shortenName(base, --room) + tail;
        if (!taken.count(asciiLower(name))) break;
    }
    taken.insert(asciiLower(name));
    return name;
}

std::string freeColumnName(const std::string& base, const std::set<std::string>& taken) {
    std::string name = base;
    // With "geom" and "geom_2" taken, "geom" becomes "geom_3".
    for (int k = 2; taken.count(asciiLower(name)); ++k) name = base + "_" + std::to_string(k);
    return name;
}

geometry::Point pointOfTokens(LineTokenizer& line, int first, bool withZ) {
    auto value = [&](int index) {
        return line.isNull(index) ? 0.0 : coordinateOfToken(line.get(index));
    };
    geometry::Point p;
    p.x = value(first);
    p.y = value(first + 1);
    if (withZ) p.z = value(first + 2);
    return p;
}

engine::IndexRequest spatialIndexOn(const std::string& table, const std::string& column) {
    engine::IndexRequest request;
    request.table = table;
    request.name = "rtree";
    request.columns = {column};
    request.spatial = true;
    return request;
}

std::string placeText(const geometry::Point& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f, %.3f)", p.x, p.y);
    return text;
}
