// Decimal numbers read the same in every build, exactly as the standard library's from_chars
// reads them where it has one.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/number_text.h"

namespace gallop {
namespace {

// Feeds each of these texts to parseDecimal and to std::from_chars and requires the same error
// code, stopping point and value, for partial, overflowing and malformed numbers too.
const char* const kTexts[] = {
    "0", "-0", "1", "12.5", "-12.5", ".5", "5.", "0.1", "0.3", "1e3", "1E-3", "2.5e+2", "1e", "1e+", "3.14abc",
    "1.7976931348623157e308", "1e309", "-1e309", "4.9e-324", "2.2250738585072011e-308", "1e-400", "123456789012345678901234567890",
    "0.1000000000000000055511151231257827021181583404541015625", "9007199254740993", "inf", "-INF", "Infinity", "infin",
    "nan", "NaN(abc_1)", "nan(", "", "-", "+1", " 1", ".", "e5", "0x10", "1.2.3", "00012", "1,5", "60.000", "59.999"};

TEST(NumberText, ReadsAsTheStandardLibraryDoes) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const char* last = text + std::strlen(text);
    // Both results start from the same number, so a parser that writes its output where the other
    // leaves it alone is caught.
    double ours = -7.0;
    double theirs = -7.0;
    const auto a = parseDecimal(text, last, ours);
    const auto b = std::from_chars(text, last, theirs);
    EXPECT_EQ(a.ec, b.ec);
    EXPECT_EQ(a.ptr - text, b.ptr - text);
    if (std::isnan(theirs)) {
      EXPECT_TRUE(std::isnan(ours));
      EXPECT_EQ(std::signbit(ours), std::signbit(theirs));
    } else {
      // Comparing bits tells -0 from 0, which == would not; a NaN is compared above by its sign
      // alone.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(theirs));
    }
  }
}

}  // namespace
}  // namespace gallop
