/*
 * Rewrites a scaled number as text by moving the point among its digits, without a double in
 * between, so no digit is rounded away. The parts are split off and checked first; `plain` is
 * written only after the last check, so a refused token leaves it as it was.
 */
#include "opengis/scaledNumber.h"

namespace {
constexpr int kMaxExponent = 400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool unscaleNumber(std::string_view token, std::string& plain) {
    const std::size_t scale = token.find('S');
    if (scale == std::string_view::npos) return false;
    std::string_view mantissa = token.substr(0, scale);
    std::string_view exponentText = token.substr(scale + 1);
    const bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (!mantissa.empty() && (mantissa[0] == '+' || negative)) mantissa.remove_prefix(1);
    const std::size_t dot = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
    auto allDigits = [](std::string_view s) {
        for (char c : s)
            if (!isDigit(c)) return false;
        // An empty part is no number, which refuses ".5S1", "5.S1" and "2S".
        return !s.empty();
    };
    if (!allDigits(whole) || (dot != std::string_view::npos && !allDigits(fraction))) return false;
    const bool shrink = !exponentText.empty() && exponentText[0] == '-';
    if (!exponentText.empty() && (exponentText[0] == '+' || shrink)) exponentText.remove_prefix(1);
    if (!allDigits(exponentText)) return false;
    int exponent = 0;
    // Stops taking digits once the limit is passed, so the value stays at 4009 or less and a long
    // exponent cannot overflow.
    for (char c : exponentText)
        if (exponent <= kMaxExponent) exponent = exponent * 10 + (c - '0');
    if (exponent > kMaxExponent) return false;
    // The digits with the point moved by the exponent: `point` digits stand before it.
    std::string digits = std::string(whole) + std::string(fraction);
    long point = static_cast<long>(whole.size()) + (shrink ? -exponent : exponent);
    if (point <= 0) {
        // "1.25S-2" has the digits "125" and point -1: two zeros in front give "00125", and with
        // point 1 the result is "0.0125".
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    } else if (point > static_cast<long>(digits.size())) {
        // "2S10" has one digit and point 11, so ten zeros follow.
        digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    }
    // Leading zeros of the whole part go, but for the one before the point.
    std::size_t lead = 0;
    while (lead + 1 < static_cast<std::size_t>(point) && digits[lead] == '0') ++lead;
    plain.assign(negative ? "-" : "");
    plain.append(digits, lead, static_cast<std::size_t>(point) - lead);
    // "1.25S2" uses up its digits before the point and gets none: "125".
    if (static_cast<std::size_t>(point) < digits.size()) {
        plain += '.';
        plain.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
    return true;
}
