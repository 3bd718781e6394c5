// The reference system of a layer found from its coordinate domain, and EPSG codes as given.
#include <gtest/gtest.h>

#include "opengis/layerReference.h"

namespace {

struct DomainCase {
    CoordinateDomain domain;
    int epsg;
};

const DomainCase kDomains[] = {
    // The cadastral models' domains and the limits themselves.
    {{2480000, 2850000, 1060000, 1320000}, 2056},
    {{2400000, 2900000, 1000000, 1400000}, 2056},
    {{480000, 850000, 60000, 320000}, 21781},
    {{400000, 900000, 0, 400000}, 21781},
    // Reaching past a limit, or a domain of another system.
    {{2399999, 2850000, 1060000, 1320000}, 0},
    {{2480000, 2850000, 1060000, 1400001}, 0},
    {{480000, 900001, 60000, 320000}, 0},
    {{100, 300, 100, 300}, 0},
    {{0, 0, 0, 0}, 0},
    // An inverted domain is no domain.
    {{2850000, 2480000, 1060000, 1320000}, 0},
};

TEST(LayerReference, TheSwissSystemsAreFoundFromTheDomain) {
    for (const DomainCase& c : kDomains) {
        EXPECT_EQ(epsgOfDomain(c.domain), c.epsg)
            << c.domain.minEast << " " << c.domain.maxEast << " " << c.domain.minNorth << " "
            << c.domain.maxNorth;
    }
}

TEST(LayerReference, EpsgCodesAreReadWithOrWithoutTheirAuthority) {
    EXPECT_EQ(parseEpsg("EPSG:2056"), 2056);
    EXPECT_EQ(parseEpsg("epsg:21781"), 21781);
    EXPECT_EQ(parseEpsg("4326"), 4326);
    for (const char* bad : {"", "EPSG:", "EPSG:0", "EPSG:-5", "EPSG:20 56", "LV95", "EPSG:2056x",
                            "ESRI:102100", "EPSG:12345678901"})
        EXPECT_EQ(parseEpsg(bad), 0) << bad;
}

}  // namespace
