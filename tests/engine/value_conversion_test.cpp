// The number conversion must give exactly the double that a correct decimal reader gives,
// also on its own fast path for the fixed notation the geometry writer uses.
#include "engine/value_conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

void expectSameAsStrtod(const std::string& text) {
    engine::Cell cell;
    ASSERT_EQ(engine::convertText(engine::ColumnType::Double, text, cell), engine::Refusal::None)
        << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(cell.kind, engine::Cell::Kind::Real);
    // Bitwise, so that -0.0 and 0.0 differ.
    EXPECT_EQ(std::memcmp(&cell.real, &expected, sizeof expected), 0)
        << text << ": " << cell.real << " instead of " << expected;
}

TEST(ValueConversionTest, DecimalsConvertToTheNearestDouble) {
    for (const char* text :
         {"0.1", "0.3", "-0.0", "0", "1.", "9007199254740991", "9007199254740993",
          "900719925474099.3", "1234567890123456789", "0.0000000000000000000001",
          "0.00000000000000000000001", "123456789012.345678", "2.2250738585072014e-308",
          "600000.123457", "199999.999999", "1e22", "1e23", "4.35", "8.41"}) {
        expectSameAsStrtod(text);
    }
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> coordinate(-2000000.0, 2000000.0);
    for (int i = 0; i < 200000; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, i % 2 ? "%lf" : "%.17g", coordinate(random));
        expectSameAsStrtod(text);
    }
}

}  // namespace
