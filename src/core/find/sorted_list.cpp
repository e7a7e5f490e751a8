/*
 * Orders paths for sorting. The collation locale is taken from the environment or from the
 * platform default, and PathOrder turns each path into a collator sort key. TSortKeys packs many
 * keys into one byte buffer with end offsets. SortedUnique sorts indices by key, breaks ties by
 * the raw path bytes, then drops repeated paths, giving a list of positions.
 */
#include "find/sorted_list.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "platform/collation.h"

namespace pchdupes {

namespace {

bool IsPosixLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name == "en_US_POSIX";
}

}  // namespace

std::string CollationLocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    // An unset or empty variable is skipped; the first one that is set decides, even when it names
    // the POSIX locale.
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    // Drops the codeset and the modifier: "de_DE.UTF-8" becomes "de_DE".
    name = name.substr(0, name.find_first_of(".@"));
    return IsPosixLocale(name) ? std::string() : name;
  }
  return DefaultCollationLocale();
}

PathOrder::PathOrder() : PathOrder(CollationLocaleFromEnvironment()) {}

PathOrder::PathOrder(const std::string& locale)
    : locale_(IsPosixLocale(locale) ? std::string() : locale), collator_(PathCollator::Open(locale_)) {}

PathOrder::~PathOrder() = default;

std::string PathOrder::SortKey(std::string_view path, TSortKeyScratch& scratch) const {
  std::string key;
  AppendSortKey(path, key, scratch);
  return key;
}

void PathOrder::AppendSortKey(std::string_view path, std::string& keys, TSortKeyScratch& scratch) const {
  collator_->AppendSortKey(path, keys, scratch);
}

int PathOrder::Compare(std::string_view a, std::string_view b) const {
  TSortKeyScratch scratch;
  const int byKey = SortKey(a, scratch).compare(SortKey(b, scratch));
  if (byKey != 0) return byKey;
  // Paths that collate equally still get a strict order by their bytes.
  return a.compare(b);
}

void TSortKeys::Reserve(std::size_t paths, std::size_t pathBytes) {
  // Keys of Latin paths are a little longer than the paths; room for that
  // spares the buffer a doubling at the end.
  bytes_.reserve(pathBytes + pathBytes / 2 + 16 * paths);
  ends_.reserve(paths);
}

void TSortKeys::Add(const PathOrder& order, std::string_view path, TSortKeyScratch& scratch) {
  order.AppendSortKey(path, bytes_, scratch);
  ends_.push_back(bytes_.size());
}

void TSortKeys::Add(const PathOrder& order, std::string_view path) {
  TSortKeyScratch scratch;
  Add(order, path, scratch);
}

void TSortKeys::Append(const TSortKeys& more) {
  const std::size_t base = bytes_.size();
  bytes_.append(more.bytes_);
  // Each appended end offset is shifted by the bytes already held: with 10 bytes held, ends {4, 9}
  // become {14, 19}.
  for (std::size_t end : more.ends_) ends_.push_back(base + end);
}

std::vector<std::size_t> PathOrder::SortedUnique(const std::vector<std::string_view>& paths) const {
  TSortKeys keys;
  std::size_t pathBytes = 0;
  for (std::string_view path : paths) pathBytes += path.size();
  keys.Reserve(paths.size(), pathBytes);
  TSortKeyScratch scratch;
  for (std::string_view path : paths) keys.Add(*this, path, scratch);
  return SortedUnique(keys, [&paths](std::size_t i) { return paths[i]; });
}

std::vector<std::size_t> PathOrder::SortedUnique(const TSortKeys& keys,
                                                 const std::function<std::string_view(std::size_t)>& pathAt) const {
  std::vector<std::size_t> order(keys.Count());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Entries equal in both key and path compare as neither less, so stable_sort keeps the lower
  // index first, and unique then keeps the first position of each repeated path.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (const int byKey = keys[a].compare(keys[b]); byKey != 0) return byKey < 0;
    return pathAt(a) < pathAt(b);
  });
  // Equal paths have equal keys.
  order.erase(std::unique(order.begin(), order.end(),
                          [&](std::size_t a, std::size_t b) { return keys[a] == keys[b] && pathAt(a) == pathAt(b); }),
              order.end());
  return order;
}

}  // namespace pchdupes
