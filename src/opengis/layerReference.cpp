/*
 * Gives an EPSG code for a coordinate domain or for a text, with 0 as the common answer for none.
 */
#include "opengis/layerReference.h"

#include <charconv>

namespace {

bool within(const CoordinateDomain& d, double minEast, double maxEast, double minNorth,
            double maxNorth) {
    // The last two tests refuse a domain whose bounds are reversed.
    return d.minEast >= minEast && d.maxEast <= maxEast && d.minNorth >= minNorth &&
           d.maxNorth <= maxNorth && d.minEast <= d.maxEast && d.minNorth <= d.maxNorth;
}

}  // namespace

int epsgOfDomain(const CoordinateDomain& domain) {
    if (within(domain, 2400000, 2900000, 1000000, 1400000)) return 2056;
    if (within(domain, 400000, 900000, 0, 400000)) return 21781;
    return 0;
}

int parseEpsg(const std::string& text) {
    std::string_view digits = text;
    if (digits.size() > 5 && (digits.substr(0, 5) == "EPSG:" || digits.substr(0, 5) == "epsg:"))
        digits.remove_prefix(5);
    // Nine digits always fit an int.
    if (digits.empty() || digits.size() > 9) return 0;
    int code = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    // Comparing `end` refuses trailing characters as in "2056x"; from_chars accepts a minus sign,
    // so the sign is tested too.
    if (ec != std::errc() || end != digits.data() + digits.size() || code <= 0) return 0;
    return code;
}
