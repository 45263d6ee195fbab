#pragma once
// Reading a TOML data file field by field, checking each as it is read: a present field must be
// of its type (a number is a number, a whole number fits its range, a flag is true or false),
// every number finite and within its range; a missing optional field keeps its default. The
// first problem is kept as "FILE: PLACE: FIELD: what is wrong", PLACE being a part of the file
// such as "level 3" (left out when empty). The settings and the levels are read with it; it
// is for those readers only, which take the TOML library themselves (no public header of the
// engine includes this one).
#include <toml++/toml.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gallop {

class TomlChecker {
 public:
  // `separator` joins a table's name and its key in messages: "ads.istest" as TOML writes
  // it, or "opponent 2: lane".
  explicit TomlChecker(std::string source, std::string separator = ".")
      : source_(std::move(source)), separator_(std::move(separator)) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // The part of the file the following fields belong to ("level 3"); empty for none.
  void setPlace(std::string place) { place_ = std::move(place); }
  // Keeps the first problem only.
  void fail(std::string_view field, std::string_view what);
  std::string join(std::string_view prefix, std::string_view key) const;

  // The sub-table `name` of `parent`: null when absent (a problem when required) or when it
  // is not a table.
  const toml::table* table(const toml::table& parent, std::string_view prefix, std::string_view name,
                           bool required);
  // The list `name` of `t`, the same way.
  const toml::array* array(const toml::table* t, std::string_view prefix, std::string_view name, bool required);
  // Refuses keys the reader does not know, so a misspelt one is not silently ignored.
  void onlyKeys(const toml::table* t, std::string_view prefix, std::initializer_list<std::string_view> known);

  // Each reads `key` of `t` into `out` when it is present and sound; a missing key is a
  // problem only when required, and otherwise leaves `out` as it was.
  void text(const toml::table* t, std::string_view prefix, std::string_view key, std::string& out,
            bool required = true);
  void flag(const toml::table* t, std::string_view prefix, std::string_view key, bool& out, bool required = true);
  void number(const toml::table* t, std::string_view prefix, std::string_view key, double& out, double min,
              double max, bool required = false);
  void number(const toml::table* t, std::string_view prefix, std::string_view key, float& out, double min,
              double max, bool required = false);
  void integer(const toml::table* t, std::string_view prefix, std::string_view key, std::int64_t& out,
               std::int64_t min, std::int64_t max, bool required = false);
  void integer(const toml::table* t, std::string_view prefix, std::string_view key, int& out, std::int64_t min,
               std::int64_t max, bool required = false);

  // One node already found (a list entry): a finite number within min…max, else a problem
  // with `field` and nullopt. A whole number counts as a number.
  std::optional<double> numberOf(const toml::node* n, std::string_view field, double min, double max);

  // One of the names, as its value.
  template <class E>
  void choice(const toml::table* t, std::string_view prefix, std::string_view key, E& out,
              std::initializer_list<std::pair<std::string_view, E>> names, bool required = false) {
    const toml::node* n = t ? t->get(key) : nullptr;
    const std::string field = join(prefix, key);
    std::string list;
    for (const auto& [name, value] : names) list += (list.empty() ? "" : ", ") + std::string(name);
    if (!n) {
      if (required) fail(field, "missing (one of " + list + ")");
      return;
    }
    if (!n->is_string()) {
      fail(field, "must be one of " + list);
      return;
    }
    const std::string v = *n->value<std::string>();
    for (const auto& [name, value] : names) {
      if (v == name) {
        out = value;
        return;
      }
    }
    fail(field, "must be one of " + list + " (got \"" + v + "\")");
  }

 private:
  const toml::node* field(const toml::table* t, std::string_view prefix, std::string_view key, bool required,
                          std::string_view expected);

  std::string source_;
  std::string separator_;
  std::string place_;
  std::string error_;
};

}  // namespace gallop
