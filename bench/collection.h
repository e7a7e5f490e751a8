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
//
// Two shapes serve the similarity and import measurements: chains of
// versions (a sound saved again and again, a line or two changed each time,
// with some re-saves of a version that change nothing but the dress) added
// after the collection's own patches, and collections whose patches all
// start from one short init patch and differ from it in a few lines, where
// a loose measure of similarity joins nearly everything into one group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pchdupes::bench {

enum class PatchKind { Original, Copy, Duplicate, NearMiss, Rejected, Version, Resave };
inline constexpr int kPatchKinds = 7;

const char* KindName(PatchKind kind);

// Patches per bank folder.
inline constexpr std::size_t kBankSize = 130;
// Versions per chain ("Lead v1" ... "Lead v12"), and the re-saves of some of
// them that follow.
inline constexpr std::size_t kChainVersions = 12;
inline constexpr std::size_t kChainResaves = 3;
inline constexpr std::size_t kChainFiles = kChainVersions + kChainResaves;

class Pack;

class Collection {
public:
  static constexpr std::uint32_t kNoModuleCap = 0xFFFFFFFFu;

  struct Shape {
    // Caps each area's modules, for a collection of small files (where what
    // a search keeps per patch, rather than per byte, shows).
    std::uint32_t maxModules = kNoModuleCap;
    // Chains of versions added after the `count` patches, kChainFiles files
    // each, in "Versions/Chain NNN/".
    std::size_t chains = 0;
    // Every patch of its own starts from the one init patch.
    bool nearInit = false;
  };

  Collection(std::uint64_t seed, std::size_t count, std::uint32_t maxModules = kNoModuleCap)
      : Collection(seed, count, Shape{maxModules, 0, false}) {}
  Collection(std::uint64_t seed, std::size_t count, Shape shape) : seed_(seed), count_(count), shape_(shape) {}

  // The patches and the chains' files.
  std::size_t Count() const { return count_ + shape_.chains * kChainFiles; }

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

  // When the file was last changed, in seconds since 1970; 0 for "whenever
  // it was written". Only the chains' files have a time of their own, later
  // for a later version, and a re-save a little after its version.
  std::int64_t ModifiedTime(std::size_t i) const;

private:
  friend class Pack;
  struct Model;
  Model MakeModel(std::size_t i) const;
  // A patch of its own: at least `minModules` in the poly area.
  Model Fresh(std::uint64_t key, std::uint32_t minModules) const;
  // `edits` changes of one line each, or with `grow` also modules added
  // (three lines each: the module, its parameters and a cable).
  static void Edit(Model& model, std::uint64_t key, std::uint32_t edits, bool grow);
  static std::string Write(const Model& model, std::uint64_t dressKey, bool rejected);
  std::size_t ChainOf(std::size_t i) const { return (i - count_) / kChainFiles; }
  std::size_t FileInChain(std::size_t i) const { return (i - count_) % kChainFiles; }
  // The version (0-based) a chain's file holds.
  std::size_t VersionOf(std::size_t i) const;

  std::uint64_t seed_;
  std::size_t count_;
  Shape shape_;
};

// A pack a musician might download, made against a library (a Collection of
// the same seed and shape): some of its patches are sounds the library has,
// under new names, notes and headers (and a few byte for byte), some repeat
// an earlier patch of the pack, some are variants of a library sound (one or
// two lines changed), the rest are new. Paths are '/'-separated, below the
// pack's root, in a few folders of their own.
enum class PackKind { New, LibrarySound, LibraryFile, Repeat, Variant };
inline constexpr int kPackKinds = 5;

const char* PackKindName(PackKind kind);

class Pack {
public:
  Pack(const Collection& library, std::uint64_t seed, std::size_t count)
      : library_(library), seed_(seed), count_(count) {}

  std::size_t Count() const { return count_; }
  PackKind Kind(std::size_t j) const;
  // The library patch a library sound, file or variant comes from; the
  // earlier pack patch a repeat comes from; j for a new patch.
  std::size_t Source(std::size_t j) const;
  std::string Text(std::size_t j) const;
  std::string RelativePath(std::size_t j) const;
  // Seconds since 1970, spread over a month.
  std::int64_t ModifiedTime(std::size_t j) const;

private:
  Collection::Model ModelOf(std::size_t j) const;
  std::uint64_t Key(std::size_t j, std::uint64_t stream) const;

  const Collection& library_;
  std::uint64_t seed_;
  std::size_t count_;
};

}  // namespace pchdupes::bench
