/*
 * Reads typed values out of a parsed TOML table and turns the first thing wrong into one message.
 * The typed readers look up their key, check the node's type and then any range, and change the
 * output only when all of it holds. A problem does not stop the reading: fail() records it and
 * drops later ones, so a caller can read on and ask failed() at the end.
 */
#include "platform/toml/toml_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace gallop {

namespace {

// The default stream format keeps six significant digits and no trailing zeros, so 1.0 is shown as
// 1.
std::string show(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string range(double min, double max) { return "between " + show(min) + " and " + show(max); }

}  // namespace

void TomlChecker::fail(std::string_view field, std::string_view what) {
  // A non-empty error_ is itself the failed state.
  if (failed()) return;
  error_ = source_ + ": ";
  if (!place_.empty()) error_ += place_ + ": ";
  error_ += std::string(field) + ": " + std::string(what);
}

std::string TomlChecker::join(std::string_view prefix, std::string_view key) const {
  return prefix.empty() ? std::string(key) : std::string(prefix) + separator_ + std::string(key);
}

const toml::node* TomlChecker::field(const toml::table* t, std::string_view prefix, std::string_view key,
                                     bool required, std::string_view expected) {
  // A null table, such as an absent optional one, counts as having no keys, so table()'s result
  // can be passed straight in.
  const toml::node* n = t ? t->get(key) : nullptr;
  if (!n && required) fail(join(prefix, key), "missing (" + std::string(expected) + " is expected)");
  return n;
}

const toml::table* TomlChecker::table(const toml::table& parent, std::string_view prefix, std::string_view name,
                                      bool required) {
  const toml::node* n = parent.get(name);
  if (!n) {
    if (required) fail(join(prefix, name), "missing table");
    return nullptr;
  }
  // A value of the wrong kind is a problem even when the table is optional; only absence is
  // excused.
  if (!n->is_table()) {
    fail(join(prefix, name), "must be a table");
    return nullptr;
  }
  return n->as_table();
}

const toml::array* TomlChecker::array(const toml::table* t, std::string_view prefix, std::string_view name,
                                      bool required) {
  const toml::node* n = field(t, prefix, name, required, "a list");
  if (!n) return nullptr;
  if (!n->is_array()) {
    fail(join(prefix, name), "must be a list");
    return nullptr;
  }
  return n->as_array();
}

void TomlChecker::onlyKeys(const toml::table* t, std::string_view prefix,
                           std::initializer_list<std::string_view> known) {
  if (!t) return;
  for (const auto& [key, node] : *t) {
    (void)node;
    // Only this table's own keys are checked; a nested table needs a call of its own.
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) fail(join(prefix, key.str()), "unknown setting");
  }
}

void TomlChecker::text(const toml::table* t, std::string_view prefix, std::string_view key, std::string& out,
                       bool required) {
  const toml::node* n = field(t, prefix, key, required, "a text");
  if (!n) return;
  if (!n->is_string()) return fail(join(prefix, key), "must be a text in quotes");
  out = *n->value<std::string>();
}

void TomlChecker::flag(const toml::table* t, std::string_view prefix, std::string_view key, bool& out,
                       bool required) {
  const toml::node* n = field(t, prefix, key, required, "true or false");
  if (!n) return;
  if (!n->is_boolean()) return fail(join(prefix, key), "must be true or false");
  out = *n->value<bool>();
}

std::optional<double> TomlChecker::numberOf(const toml::node* n, std::string_view name, double min, double max) {
  // A flag is no number, though the library would read true as 1.
  if (!n || !n->is_number()) {
    fail(name, "must be a number");
    return std::nullopt;
  }
  const double v = n->is_integer() ? static_cast<double>(*n->value<std::int64_t>()) : *n->value<double>();
  // TOML allows nan and inf, and a NaN would pass both comparisons, so finiteness is tested first.
  // Both limits are themselves allowed.
  if (!std::isfinite(v) || v < min || v > max) {
    fail(name, "must be " + range(min, max) + " (got " + show(v) + ")");
    return std::nullopt;
  }
  return v;
}

void TomlChecker::number(const toml::table* t, std::string_view prefix, std::string_view key, double& out,
                         double min, double max, bool required) {
  const toml::node* n = field(t, prefix, key, required, "a number");
  if (!n) return;
  if (const auto v = numberOf(n, join(prefix, key), min, max)) out = *v;
}

void TomlChecker::number(const toml::table* t, std::string_view prefix, std::string_view key, float& out,
                         double min, double max, bool required) {
  // Starting from the present value means a missing or refused key writes the same number back.
  double v = out;
  number(t, prefix, key, v, min, max, required);
  out = static_cast<float>(v);  // the range keeps it within a float's
}

void TomlChecker::integer(const toml::table* t, std::string_view prefix, std::string_view key, std::int64_t& out,
                          std::int64_t min, std::int64_t max, bool required) {
  const toml::node* n = field(t, prefix, key, required, "a whole number");
  if (!n) return;
  // This refuses 3.0 too: a float is not taken as a whole number even without a fraction.
  if (!n->is_integer()) return fail(join(prefix, key), "must be a whole number");
  const std::int64_t v = *n->value<std::int64_t>();
  if (v < min || v > max) {
    return fail(join(prefix, key), "must be between " + std::to_string(min) + " and " + std::to_string(max) +
                                       " (got " + std::to_string(v) + ")");
  }
  out = v;
}

void TomlChecker::integer(const toml::table* t, std::string_view prefix, std::string_view key, int& out,
                          std::int64_t min, std::int64_t max, bool required) {
  std::int64_t v = out;
  // The range is narrowed to what an int holds, so the cast below loses nothing: a max of
  // 5000000000 becomes 2147483647, also in the message.
  integer(t, prefix, key, v, std::max<std::int64_t>(min, INT32_MIN), std::min<std::int64_t>(max, INT32_MAX),
          required);
  out = static_cast<int>(v);
}

}  // namespace gallop
