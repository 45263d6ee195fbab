#pragma once
// Seeded mutations of a sound input, for the fuzz tests of the readers. Case `index` of a
// run is made from the run's seed and the index alone: a failure names both, and
// GALLOP_FUZZ_SEED replays it (GALLOP_FUZZ_CASES runs more or fewer cases).
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace gallop::test {

inline std::uint64_t fuzzSeed() {
  const char* s = std::getenv("GALLOP_FUZZ_SEED");
  return s && *s ? std::strtoull(s, nullptr, 10) : 20261224ULL;
}

inline int fuzzCases(int fallback) {
  const char* s = std::getenv("GALLOP_FUZZ_CASES");
  const long n = s && *s ? std::strtol(s, nullptr, 10) : 0;
  return n > 0 ? static_cast<int>(n) : fallback;
}

// Values readers trip on: not-a-number, infinities, numbers too big for their type, other
// types where a number stands, and the punctuation of the formats.
inline const std::vector<std::string>& trickyTokens() {
  static const std::vector<std::string> tokens = {
      "nan", "-nan", "+nan", "inf", "-inf", "+inf", "1e39", "-1e39", "1e308", "1e309", "4294967297",
      "2147483648", "-2147483649", "9223372036854775807", "-9223372036854775808", "18446744073709551616",
      "0", "-0", "-1", "0.5", "1.0", "1e-320", "0x10", "0b1", "1_000", "true", "false", "\"x\"", "\"\"",
      "[]", "[1, 2]", "{}", "{ a = 1 }", "1979-05-27", "=", "[", "]", "{", "}", ",", "\n", "#", "\"", "'",
      "[[level]]", "[[level.opponent]]", "[ads]", "\t", " ", "\\", "\xff", std::string(1, '\0'), "-"};
  return tokens;
}

// Case `index` of the run seeded `seed`: `base` with one to four edits, each one of: a number
// replaced by a tricky token, a token put in anywhere, a span cut, a line repeated, two lines
// swapped, a byte changed.
inline std::string mutate(const std::string& base, std::uint64_t seed, int index) {
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(index));
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const auto& tokens = trickyTokens();
  std::string s = base;
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits && !s.empty(); ++e) {
    switch (pick(6)) {
      case 0: {  // a number replaced
        std::vector<std::pair<std::size_t, std::size_t>> numbers;
        for (std::size_t i = 0; i < s.size();) {
          if ((s[i] >= '0' && s[i] <= '9') || (s[i] == '-' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')) {
            std::size_t j = i + 1;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == 'e')) ++j;
            numbers.emplace_back(i, j - i);
            i = j;
          } else {
            ++i;
          }
        }
        if (numbers.empty()) break;
        const auto [at, len] = numbers[pick(numbers.size())];
        s.replace(at, len, tokens[pick(tokens.size())]);
        break;
      }
      case 1:
        s.insert(pick(s.size() + 1), tokens[pick(tokens.size())]);
        break;
      case 2: {
        const std::size_t at = pick(s.size());
        s.erase(at, 1 + pick(32));
        break;
      }
      case 3:
      case 4: {
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t nl; (nl = s.find('\n', from)) != std::string::npos; from = nl + 1) {
          lines.push_back(s.substr(from, nl - from + 1));
        }
        lines.push_back(s.substr(from));
        const std::size_t a = pick(lines.size());
        const std::size_t b = pick(lines.size());
        if (pick(2) == 0) {
          lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(b), lines[a]);
        } else {
          std::swap(lines[a], lines[b]);
        }
        s.clear();
        for (const auto& l : lines) s += l;
        break;
      }
      default:
        s[pick(s.size())] = static_cast<char>(pick(256));
        break;
    }
  }
  return s;
}

}  // namespace gallop::test
