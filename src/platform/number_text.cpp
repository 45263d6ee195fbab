#include "platform/number_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include <locale.h>

namespace gallop {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether [p, last) starts with `word`, in any case.
bool startsWith(const char* p, const char* last, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (p == last || lower(*p) != *word) return false;
  }
  return true;
}

// The "C" locale, made once: its decimal point is '.' whatever the process's locale says.
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::from_chars_result parseDecimal(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (p != last && (lower(*p) == 'i' || lower(*p) == 'n')) {
    if (startsWith(p, last, "infinity") || startsWith(p, last, "inf")) {
      p += startsWith(p, last, "infinity") ? 8 : 3;
      value = negative ? -HUGE_VAL : HUGE_VAL;
      return {p, std::errc{}};
    }
    if (startsWith(p, last, "nan")) {
      p += 3;
      // An optional (chars) of letters, digits and '_'; without its ')' it is not part of it.
      if (p != last && *p == '(') {
        const char* q = p + 1;
        while (q != last && (isDigit(*q) || std::isalpha(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
        if (q != last && *q == ')') p = q + 1;
      }
      value = negative ? -std::nan("") : std::nan("");
      return {p, std::errc{}};
    }
    return {first, std::errc::invalid_argument};
  }
  const char* digits = p;
  while (p != last && isDigit(*p)) ++p;
  bool any = p != digits;
  if (p != last && *p == '.') {
    const char* fraction = ++p;
    while (p != last && isDigit(*p)) ++p;
    any = any || p != fraction;
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && lower(*p) == 'e') {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    const char* exponent = q;
    while (q != last && isDigit(*q)) ++q;
    if (q != exponent) p = q;  // "1e" reads as 1, leaving the 'e'
  }
  // What matched is a plain decimal number, which strtod in the C locale reads exactly.
  const std::string text(first, p);
  errno = 0;
  char* end = nullptr;
  const double v = strtod_l(text.c_str(), &end, cLocale());
  if (end != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
  // strtod says ERANGE for a number too big, too small to be anything but zero, and (with
  // some libraries) for a subnormal; from_chars refuses the first two and keeps the value.
  if (errno == ERANGE && (std::isinf(v) || v == 0.0)) return {p, std::errc::result_out_of_range};
  value = v;
  return {p, std::errc{}};
}

}  // namespace gallop
