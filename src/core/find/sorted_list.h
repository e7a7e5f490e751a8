// The sorted lists of a search: paths in the order people expect to read
// them, locale-aware with letter case ignored. Paths that differ only in case
// are both kept, in byte order; only byte-identical paths are dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "find/fingerprint.h"
#include "platform/collation.h"
#include "read/patch.h"

namespace pchdupes {

// The order of the lists for the user's collation locale (LC_ALL, then
// LC_COLLATE, then LANG; on Windows, the user's locale when none of them is
// set); the C and POSIX locales use the root collation, so case is ignored
// everywhere. Paths are taken as UTF-8; bytes that are not valid UTF-8 sort
// as replacement characters and still tie-break by bytes.
class PathOrder;

// The sort keys of many paths, end to end in one buffer: a list of a million
// paths holds its keys at the moment it holds every patch too.
class TSortKeys {
public:
  std::size_t Count() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  void Reserve(std::size_t paths, std::size_t pathBytes);
  void Add(const PathOrder& order, std::string_view path, TSortKeyScratch& scratch);
  // The same with a scratch of its own, for a few paths.
  void Add(const PathOrder& order, std::string_view path);
  // Adds the keys of `more` after these.
  void Append(const TSortKeys& more);

private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

class PathOrder {
public:
  PathOrder();
  explicit PathOrder(const std::string& locale);
  PathOrder(const PathOrder&) = delete;
  PathOrder& operator=(const PathOrder&) = delete;
  ~PathOrder();

  // The locale whose collation is in use ("" for the root collation).
  const std::string& Locale() const { return locale_; }

  // Negative, zero or positive as a sorts before, with or after b.
  int Compare(std::string_view a, std::string_view b) const;

  // The positions of `paths` in sorted order, each byte-identical path kept
  // once (its first occurrence).
  std::vector<std::size_t> SortedUnique(const std::vector<std::string_view>& paths) const;
  // The same with the paths' keys made beforehand, `keys[i]` of path i.
  // `pathAt(i)` gives path i; it is asked for only when two keys are equal,
  // which two different paths' keys seldom are, so the paths themselves,
  // scattered in memory, are rarely read.
  std::vector<std::size_t> SortedUnique(const TSortKeys& keys,
                                        const std::function<std::string_view(std::size_t)>& pathAt) const;

  // Appends the path's sort key to `keys`. Safe on several threads at once,
  // each with a scratch of its own.
  void AppendSortKey(std::string_view path, std::string& keys, TSortKeyScratch& scratch) const;

private:
  std::string SortKey(std::string_view path, TSortKeyScratch& scratch) const;

  std::string locale_;
  std::unique_ptr<PathCollator> collator_;  // the system's
};

// The locale the user's environment asks for, as ICU names it; "" for C/POSIX.
// When no variable names one: "" (the C locale), or on Windows the user's
// locale.
std::string CollationLocaleFromEnvironment();

// A patch in the patch list. Its path is the patch's own FileName, so that
// a collection's paths are held once.
struct TPatchEntry {
  TPatchEntry() = default;
  explicit TPatchEntry(std::unique_ptr<TPatch> patch) : Patch(std::move(patch)) {}

  std::unique_ptr<TPatch> Patch;
  // The patch's fingerprint under FingerprintFilter, when HasFingerprint. The
  // loader makes it while the text is still in the cache; the comparison
  // makes its own for an entry without one, or whose patch's Filter has
  // changed since.
  TFingerprint Fingerprint;
  TSectionSet FingerprintFilter;
  bool HasFingerprint = false;

  const std::string& Path() const { return Patch->FileName; }
};

// The path of an entry of either list.
inline std::string_view PathOf(const std::string& path) { return path; }
inline std::string_view PathOf(const TPatchEntry& entry) { return entry.Path(); }

// A list kept sorted by path. Entries are added in batches and sorted once
// per batch: an entry whose path is already present is dropped (its patch
// freed with it).
template <class Entry>
class TSortedList {
public:
  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const Entry& operator[](std::size_t i) const { return entries_[i]; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  void Clear() { entries_.clear(); }
  // Hands the entries over in list order, leaving the list empty.
  std::vector<Entry> TakeAll() {
    std::vector<Entry> taken;
    taken.swap(entries_);
    return taken;
  }

  // `batchKeys`, when given, are the keys of the batch's paths, made
  // beforehand (by the threads that read the patches, say); they serve when
  // the list is empty before.
  void AddAll(std::vector<Entry> batch, const PathOrder& order, const TSortKeys& batchKeys = {}) {
    const bool keysServe = entries_.empty() && batchKeys.Count() == batch.size();
    for (Entry& entry : batch) entries_.push_back(std::move(entry));
    std::vector<std::size_t> sorted;
    if (keysServe) {
      sorted = order.SortedUnique(batchKeys, [this](std::size_t i) { return PathOf(entries_[i]); });
    } else {
      std::vector<std::string_view> paths;
      paths.reserve(entries_.size());
      for (const Entry& entry : entries_) paths.push_back(PathOf(entry));
      sorted = order.SortedUnique(paths);
    }
    std::vector<Entry> result;
    result.reserve(sorted.size());
    for (std::size_t i : sorted) result.push_back(std::move(entries_[i]));
    entries_ = std::move(result);
  }

private:
  std::vector<Entry> entries_;
};

using TPatchList = TSortedList<TPatchEntry>;
using TErrorList = TSortedList<std::string>;

}  // namespace pchdupes
