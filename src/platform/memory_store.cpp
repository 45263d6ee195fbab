/*
 * Keeps integers by string key; an absent key reads as 0, so only hasKey tells a stored 0 from a
 * missing one.
 */
#include "platform/store.h"

namespace gallop {

int MemoryStore::getInt(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void MemoryStore::setInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
}

bool MemoryStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

}  // namespace gallop
