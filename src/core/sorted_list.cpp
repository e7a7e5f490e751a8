/*
 * Orders paths by a locale's collation. The locale comes from the first of LC_ALL, LC_COLLATE and
 * LANG that is set, with its encoding and modifier cut off; any POSIX-like name becomes the empty
 * string. PathOrder opens a Collator for that locale. Two paths compare first by their sort keys
 * and, where the keys tie, by their bytes. SortedUnique builds every key into one buffer, sorts
 * indices by key and drops byte-equal paths.
 */
#include "sorted_list.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "collation.h"

namespace pchdupes {

namespace {

bool IsPosixLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name == "en_US_POSIX";
}

}  // namespace

std::string CollationLocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    // Only an unset or empty variable passes on; the first set one decides, so LC_ALL=C stops here
    // and LANG is never read.
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    // "en_US.UTF-8@euro" becomes "en_US"; a name with neither mark stays whole, since npos makes
    // substr take the rest.
    name = name.substr(0, name.find_first_of(".@"));
    return IsPosixLocale(name) ? std::string() : name;
  }
  // Reached only when none of the three variables holds text.
  return DefaultCollationLocale();
}

PathOrder::PathOrder() : PathOrder(CollationLocaleFromEnvironment()) {}

PathOrder::PathOrder(const std::string& locale)
    : locale_(IsPosixLocale(locale) ? std::string() : locale), collator_(Collator::Open(locale_)) {}

PathOrder::~PathOrder() = default;

std::string PathOrder::SortKey(std::string_view path) const {
  std::string key;
  AppendSortKey(path, key);
  return key;
}

void PathOrder::AppendSortKey(std::string_view path, std::string& keys) const { collator_->AppendSortKey(path, keys); }

int PathOrder::Compare(std::string_view a, std::string_view b) const {
  // Bytes break ties, so paths that collate alike still get a fixed order and compare 0 only when
  // identical.
  const int byKey = SortKey(a).compare(SortKey(b));
  if (byKey != 0) return byKey;
  return a.compare(b);
}

std::vector<std::size_t> PathOrder::SortedUnique(const std::vector<std::string_view>& paths) const {
  // All keys in one buffer: a list of a million paths holds its keys at the
  // moment it holds every patch too.
  std::string keys;
  std::size_t pathBytes = 0;
  for (std::string_view path : paths) pathBytes += path.size();
  // Keys of Latin paths are a little longer than the paths; room for that
  // spares the buffer a doubling at the end.
  keys.reserve(pathBytes + pathBytes / 2 + 16 * paths.size());
  std::vector<std::size_t> ends;
  ends.reserve(paths.size());
  for (std::string_view path : paths) {
    AppendSortKey(path, keys);
    ends.push_back(keys.size());
  }
  auto keyOf = [&](std::size_t i) {
    // ends[i] is one past key i, and key 0 starts at 0: keys of 3 and 5 bytes give ends {3, 8}, so
    // key 1 is bytes 3 to 8.
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };

  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (const int byKey = keyOf(a).compare(keyOf(b)); byKey != 0) return byKey < 0;
    return paths[a] < paths[b];
  });
  // Equal paths have equal keys and tie on bytes, so they sit side by side for std::unique; the
  // stable sort keeps the lowest index of each.
  order.erase(std::unique(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return paths[a] == paths[b]; }),
              order.end());
  return order;
}

}  // namespace pchdupes
