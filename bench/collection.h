// A made-up patch collection that looks like a real one, for the benchmarks.
//
// Every patch is a pure function of the seed and its number, so a collection
// of any size can be written to disk (pchgen) or built in memory
// (bench_core) without keeping more than one patch at a time, and the same
// seed always gives the same bytes.
//
// The mix: about 65% patches of their own, 10% byte-identical copies of an
// earlier file, 20% duplicates under the default sections (same module,
// cable and parameter dumps in both areas, everything else different), 5%
// near misses (one parameter value changed) and two files per thousand whose
// header starts with "Info=" and so fail to load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pchdupes::bench {

enum class PatchKind { Original, Copy, Duplicate, NearMiss, Rejected };

const char* KindName(PatchKind kind);

// Patches per bank folder.
inline constexpr std::size_t kBankSize = 130;

class Collection {
public:
  // `maxModules` caps each area's modules, for a collection of small files
  // (where what a search keeps per patch, rather than per byte, shows).
  Collection(std::uint64_t seed, std::size_t count, std::uint32_t maxModules = kNoModuleCap)
      : seed_(seed), count_(count), maxModules_(maxModules) {}

  static constexpr std::uint32_t kNoModuleCap = 0xFFFFFFFFu;

  std::size_t Count() const { return count_; }

  PatchKind Kind(std::size_t i) const;
  // The earlier patch a copy, duplicate or near miss is made from; i itself
  // for the others.
  std::size_t Source(std::size_t i) const;

  // The file's bytes.
  std::string Text(std::size_t i) const;

  // Where the file goes under the collection's root, '/'-separated, such as
  // "Bank 017/Warm Pad 12.pch" or "Archive/Bank 023/Favourites/Pad v1.12.pch".
  // Unique within the collection.
  std::string RelativePath(std::size_t i) const;

private:
  struct Model;
  Model MakeModel(std::size_t i) const;

  std::uint64_t seed_;
  std::size_t count_;
  std::uint32_t maxModules_;
};

}  // namespace pchdupes::bench
