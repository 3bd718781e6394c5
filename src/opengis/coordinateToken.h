// A coordinate of a point line, read as atof reads it (0 for text that is no number), a scaled
// one ("2.6S6") as the number it means. The plain decimal numbers of real files take the quick
// way; anything else goes through atof.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "opengis/scaledNumber.h"

inline double coordinateOfToken(std::string_view token) {
    double value = 0;
    auto [end, ec] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::fixed);
    if (ec == std::errc() && end == token.data() + token.size()) return value;
    std::string text;
    if (!unscaleNumber(token, text)) text.assign(token);
    return std::atof(text.c_str());
}
