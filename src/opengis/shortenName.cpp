/*
 * Removes just the excess characters; different names may come out equal, which layerTableName
 * resolves by numbering.
 */
#include "opengis/shortenName.h"

#include <cstring>

std::string shortenName(const std::string& name, int maxLength) {
    std::string result = name;
    int n = static_cast<int>(result.size()) - maxLength;
    if (n <= 0) return result;
    // The first three and the last three characters keep the name recognisable.
    for (int pos = static_cast<int>(result.size()) - 4; pos >= 3 && n > 0; --pos) {
        // strchr also finds the terminating zero, hence the second test.
        if (std::strchr("aeiouAEIOU", result[static_cast<size_t>(pos)]) != nullptr &&
            result[static_cast<size_t>(pos)] != '\0') {
            result.erase(static_cast<size_t>(pos), 1);
            --n;
        }
    }
    if (n > 0) {
        // Centres the cut: 10 characters with 4 too many lose positions 3 to 6.
        size_t start = (result.size() - static_cast<size_t>(n)) / 2;
        result.erase(start, static_cast<size_t>(n));
    }
    return result;
}
