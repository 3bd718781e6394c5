/*
 * Turns doubles into text through snprintf, and 32-bit integers by collecting digits from the last
 * to the first and then reversing them.
 */
#include "basics/qmxstr.h"

#include <cstdio>

std::string STRcnv::toString(double value) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters.
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%lf", value);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string STRcnv::toString(std::int32_t value, int radix, int width) {
    if (radix < 2 || radix > 36) radix = 10;
    // Like ltoa: a sign only in radix 10, otherwise the two's-complement bit pattern.
    bool negative = value < 0 && radix == 10;
    // Negating as unsigned keeps INT32_MIN defined, giving 2147483648. In radix 16, -1 keeps its
    // bit pattern and becomes "ffffffff".
    std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Radix 2 needs the most digits, 32.
    char digits[40];
    int n = 0;
    do {
        unsigned d = magnitude % static_cast<unsigned>(radix);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    std::string text;
    if (negative) text.push_back('-');
    while (n > 0) text.push_back(digits[--n]);
    if (width > 0) {
        // The width counts digits only and the sign comes on top: with width 3, 5 gives "005" and
        // -5 gives "-005".
        if (negative) {
            while (static_cast<int>(text.size()) < width + 1) text.insert(1, 1, '0');
        } else {
            while (static_cast<int>(text.size()) < width) text.insert(0, 1, '0');
        }
    }
    return text;
}
