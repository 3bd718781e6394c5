// Number-to-text conversion in the C locale.
#pragma once

#include <cstdint>
#include <string>

struct STRcnv {
    // Fixed notation with six decimals ("%lf").
    static std::string toString(double value);
    // The value in the given radix (2 to 36, lower-case digits), padded with zeros to width.
    static std::string toString(std::int32_t value, int radix = 10, int width = 0);
};
