// The reference system of a layer, found from its coordinate domain in the model.
#pragma once

#include <string>

struct CoordinateDomain {
    double minEast = 0, maxEast = 0, minNorth = 0, maxNorth = 0;
};

// EPSG:2056 (Swiss LV95) for a domain within E 2 400 000 .. 2 900 000, N 1 000 000 .. 1 400 000,
// EPSG:21781 (LV03) for one within E 400 000 .. 900 000, N 0 .. 400 000, otherwise 0.
int epsgOfDomain(const CoordinateDomain& domain);

// "EPSG:2056" or "2056" as an EPSG code, or 0 when the text is neither.
int parseEpsg(const std::string& text);
