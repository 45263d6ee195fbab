#pragma once
// Decimal numbers read from text the same way in every build: std::from_chars for floating
// point is missing from some standard libraries (the browser build's among them), and
// strtod alone follows the C locale's decimal point and takes more than a number
// (spaces, '+', hexadecimal).
#include <charconv>

namespace gallop {

// Reads a decimal floating-point number from [first, last) the way std::from_chars does
// with chars_format::general: an optional '-', digits with an optional '.', an optional
// exponent, or inf, infinity, nan, nan(chars). The result is correctly rounded. On no match
// `value` is left alone and ec is invalid_argument; out of range, ec is result_out_of_range
// and `value` is left alone too; ptr points past what was read.
std::from_chars_result parseDecimal(const char* first, const char* last, double& value);

}  // namespace gallop
