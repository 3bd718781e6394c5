// A number of the transfer file may carry a scale factor, as the model's numbers may: "S" and a
// whole exponent of ten ("2S10" is 20 000 000 000, "1.25S-2" is 0.0125).
#pragma once

#include <string>
#include <string_view>

// Whether `token` is a scaled number ([sign] digits [. digits] S [sign] digits); if so, `plain`
// becomes the plain decimal it means, the decimal point moved, so exactly and with the decimals
// it has ("2S10" gives "20000000000", "1.25S-2" "0.0125", "-15S-1" "-1.5"). Exponents beyond
// 400 are left alone: no double holds such a number.
bool unscaleNumber(std::string_view token, std::string& plain);
