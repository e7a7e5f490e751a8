/*
 * Classes each patch of a pack, a folder or an archive of patch files, against a library folder,
 * copies the chosen ones into the library under a journal, and writes the classing as JSON.
 * TriagePack checks the options, reads the library through a search, reads the pack with
 * ReadArchivePack or ReadFolderPack, and sorts the pack's items by path. Each readable item is
 * then looked up by fingerprint: a library patch it is the same as makes it Have, an earlier pack
 * patch makes it Repeat, and otherwise it is New; FindVariants may turn New items into Variant.
 * CopyIntoLibrary takes that TTriage, copies its New patches and, unless told to skip them, its
 * Variant ones, and journals each copy's intent before the write and its outcome after it.
 * TriageJson renders a triage, and the copy outcomes when they are given.
 */
#include "import/import.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "base/paths.h"
#include "compare/similar_patches.h"
#include "find/duplicates.h"
#include "find/fingerprint.h"
#include "find/sorted_list.h"
#include "find/walk.h"
#include "pack/pack_reader.h"
#include "platform/files.h"
#include "platform/held_entries.h"
#include "platform/process.h"
#include "read/section_words.h"
#include "report/json_text.h"
#include "resolve/journal.h"
#include "resolve/places.h"
#include "resolve/resolve_plan.h"
#include "search/search.h"

namespace pchdupes {

namespace {

using Clock = std::chrono::steady_clock;

// Called between units of work, so that a stop request ends the triage by throwing EAbort. The
// relaxed load only reads the flag; nothing else is read through it.
void StopIfAsked(const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) throw EAbort();
}

// '/' between names, as a pack's paths are given on every system. (On
// POSIX systems a backslash is part of a name.)
std::string WithSlashes(std::string path) {
  // Where the separator already is '/', nothing is replaced, so a backslash stays part of a name.
  if constexpr (platform::kSeparator != '/') std::replace(path.begin(), path.end(), platform::kSeparator, '/');
  return path;
}

// The reverse of WithSlashes: a pack path with '/' becomes one the platform calls can open.
std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::kSeparator);
  return path;
}

std::string LastName(std::string_view path) { return std::string(platform::SplitLastName(path).second); }

// The pack's name without its extension ("Pads.zip" gives "Pads", and
// "Pads.tar.gz" too).
std::string PackStem(const std::string& pack, bool archive) {
  // A folder pack keeps its whole name. For an archive, a compression extension is taken off
  // first, then ".tar". For example, "Pads.tar.gz" loses ".gz" and then ".tar", giving "Pads".
  // "Pads.zip" loses ".zip" and stops. "Pads.v2.gz" loses ".gz", but ".v2" is put back, giving
  // "Pads.v2".
  std::string name = LastName(StripTrailingSeparator(pack));
  if (!archive) return name;
  for (int i = 0; i < 2; ++i) {
    const std::size_t dot = name.rfind('.');
    // A name with no dot, or whose only dot is its first character (".gz"), is left as it is, so
    // the stem is never empty on that account.
    if (dot == std::string::npos || dot == 0) break;
    const std::string extension = name.substr(dot);
    name.resize(dot);
    if (i == 0 && extension != ".gz" && extension != ".bz2" && extension != ".xz" && extension != ".zst") break;
    if (i == 1 && extension != ".tar") name += extension;
  }
  return name;
}

// Whether every name of a path inside the pack is one a copy may be given:
// none empty, ".", or "..".
bool IsPlainPackPath(std::string_view path) {
  // The loop runs while start <= size, so a trailing slash yields a last name that is empty and is
  // refused. For example, "Bass/x.pch" passes, while "Bass/", "a//b" and "Bass/../x" fail. A name
  // holding the native separator is refused too, because it would split into two names once made
  // native.
  if (path.empty()) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    if (platform::kSeparator != '/' && name.find(platform::kSeparator) != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

// A patch of the pack while it is classed.
struct PackItem {
  // The classing's result for the entry, which ends up in the triage.
  TPackPatch info;
  // Null for Failed and Unsafe items; dropped after classing except for New items, whose patches
  // FindVariants takes.
  std::unique_ptr<TPatch> patch;
  TFingerprint fingerprint;
};

// A fingerprint the loader made is reused only when it was made under the same sections; otherwise
// one is made now with the shared state.
TFingerprint FingerprintFor(const TPatchEntry& entry, TSectionSet sections, TFingerprintState& state) {
  if (entry.HasFingerprint && entry.FingerprintFilter == sections) return entry.Fingerprint;
  return FingerprintOf(*entry.Patch, state);
}

// Fingerprints with the list position they belong to, sorted, for lookups
// without a hash table's per-entry cost.
using FingerprintIndex = std::vector<std::pair<TFingerprint, std::uint32_t>>;

// The index must be sorted. Pairs compare fingerprint first, so lower_bound with position 0 lands
// on the first pair with this fingerprint. Equal fingerprints are then walked in position order,
// and the first one that `match` confirms is returned. The callback is needed because equal
// fingerprints alone are not taken as the same patch.
template <typename Match>
std::optional<std::uint32_t> FirstMatch(const FingerprintIndex& index, const TFingerprint& fingerprint, Match match) {
  auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(fingerprint, std::uint32_t{0}));
  for (; it != index.end() && it->first == fingerprint; ++it)
    if (match(it->second)) return it->second;
  return std::nullopt;
}

// The bytes of a pack patch: an archive's, kept, or a folder pack's file.
std::optional<std::string> PackBytes(const TPackPatch& patch) {
  // An archive patch has no source and carries its bytes. A folder pack's file is read again, and
  // a read failure gives nullopt.
  if (patch.source.empty()) return patch.bytes;
  try {
    const platform::FileContents contents = platform::ReadWholeFile(patch.source);
    return std::string(contents.data.get(), contents.size);
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

// False whenever either file cannot be read, so "identical" is only reported when both were read
// and matched byte for byte.
bool SameBytes(const TPackPatch& patch, const std::string& libraryPath) {
  const std::optional<std::string> bytes = PackBytes(patch);
  if (!bytes) return false;
  try {
    const platform::FileContents contents = platform::ReadWholeFile(libraryPath);
    return std::string_view(contents.data.get(), contents.size) == *bytes;
  } catch (const EInOutError&) {
    return false;
  }
}

bool IsPackArchive(const std::string& path) { return IsReadableArchive(path); }
// The readable kinds in parentheses, appended to the usage error about an unreadable pack.
std::string PackArchiveKindsNote() { return " (" + ReadableArchiveKinds() + ")"; }

// An archive entry's name without its "." names ("./Bass/x.pch" is
// "Bass/x.pch"), which lead nowhere.
std::string WithoutDotNames(std::string_view name) {
  // Walks the '/'-separated parts and drops each "." part. "./Bass/x.pch" gives "Bass/x.pch". A
  // ".." part is kept, and IsPlainPackPath refuses it before any copy.
  std::string path;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part != ".") path += (path.empty() ? "" : "/") + std::string(part);
    start = end + 1;
  }
  return path;
}

// The pack's patches from an archive, read from memory by the same reader.
std::vector<PackItem> ReadArchivePack(const std::string& pack, const TImportOptions& options,
                                      const std::atomic<bool>& stop, TTriage& triage) {
  // The whole listing, with every entry's bytes, is held at once; its damage flag is passed on to
  // the triage.
  TPackListing listing = ReadArchive(pack, options.recursive, stop);
  triage.packDamaged = listing.damaged;
  std::vector<PackItem> items;
  items.reserve(listing.entries.size());
  TReadScratch scratch;
  for (TPackEntry& entry : listing.entries) {
    PackItem item;
    TPackPatch& info = item.info;
    info.modifiedNs = entry.modifiedNs;
    // An unsafe entry keeps its raw name for the report and is never parsed.
    if (!entry.unsafe.empty()) {
      info.packPath = entry.name;
      info.kind = PackClass::Unsafe;
      info.reason = entry.unsafe;
    } else {
      info.packPath = WithoutDotNames(entry.name);
      if (!entry.failure.empty()) {
        info.kind = PackClass::Failed;
        info.reason = entry.failure;
      } else {
        info.size = entry.bytes.size();
        try {
          // The patch is named by the archive path joined with its inner path, in native
          // separators. The bytes move into info only once the parse succeeded, since only
          // readable patches are ever copied.
          item.patch = TPatch::FromText(JoinPath(pack, Native(info.packPath)), entry.bytes, scratch);
          info.digest = item.patch->Digest;
          info.bytes = std::move(entry.bytes);
        } catch (const ERejected& e) {
          info.kind = PackClass::Failed;
          info.reason = e.Facts().WithoutPath();
        } catch (const EInOutError& e) {
          info.kind = PackClass::Failed;
          info.reason = e.Facts().WithoutPath();
        } catch (const std::length_error&) {
          info.kind = PackClass::Failed;
          info.reason = "Cannot read: it is too large to be a patch";
        }
      }
    }
    // Empties the entry's bytes in a known state, so the bytes of a failed or unsafe entry are
    // freed as the loop goes rather than with the whole listing.
    entry.bytes = std::string();
    items.push_back(std::move(item));
    StopIfAsked(stop);
  }
  return items;
}

// The checked options that the triage carries over.
struct Checked {
  std::string library;  // cleaned as given
  std::string libraryAbsolute;
  std::string pack;
  bool archive = false;
  std::string folder;  // below the library, '/' between names
};

// The checks come in order: required options, ranges, that the library is a folder and the pack a
// folder or readable archive, that neither contains the other, and finally the import folder.
Checked CheckOptions(const TImportOptions& options) {
  Checked checked;
  if (options.library.empty()) throw EImportUsage("no library given: name the folder to import into");
  if (options.pack.empty()) throw EImportUsage("no pack given: name a folder or an archive of patches");
  if (options.similarLines > kMaxSimilarLines)
    throw EImportUsage("variants are looked for within 1 to " + std::to_string(kMaxSimilarLines) + " lines");
  if (options.similarShare < 1 || options.similarShare > 100)
    throw EImportUsage("the share of lines variants may differ in is 1 to 100 percent");
  checked.library = StripTrailingSeparator(WithoutDotParts(options.library));
  checked.pack = StripTrailingSeparator(WithoutDotParts(options.pack));
  if (!platform::IsDirectory(checked.library)) throw EImportUsage("the library " + checked.library + " is not a folder");
  // Anything that is not a directory is taken as an archive, and must then be of a kind
  // ReadArchive can read.
  checked.archive = !platform::IsDirectory(checked.pack);
  if (checked.archive && !IsPackArchive(checked.pack))
    throw EImportUsage("the pack " + checked.pack + " is neither a folder nor an archive pchdupes can read" +
                       PackArchiveKindsNote());
  const std::string here = platform::CurrentDirectory();
  checked.libraryAbsolute = AbsoluteNormalPath(checked.library, here);
  const std::string packAbsolute = AbsoluteNormalPath(checked.pack, here);
  // Both directions are checked, on absolute normalized paths, so that neither tree can be walked
  // as part of the other.
  if (LiesInFolder(checked.libraryAbsolute, packAbsolute))
    throw EImportUsage("the library " + checked.library + " lies inside the pack " + checked.pack +
                       ": import from a pack outside the library");
  if (LiesInFolder(packAbsolute, checked.libraryAbsolute))
    throw EImportUsage("the pack " + checked.pack + " lies inside the library " + checked.library +
                       ": its patches are the library's already; move it out of the library first");
  // Without a folder option, the pack's stem is used: "Pads.zip" gives the folder "Pads" below the
  // library.
  const std::string folder = options.folder.empty() ? PackStem(checked.pack, checked.archive) : options.folder;
  const std::string target =
      platform::IsAbsolutePath(folder) ? folder : JoinPath(checked.libraryAbsolute, folder);
  const std::optional<std::string> below = PathBelow(checked.libraryAbsolute, target);
  // The folder must give a non-empty path below the library, both as joined and after
  // AbsoluteNormalPath has normalized it. The library itself, or a folder outside it, is refused.
  if (folder.empty() || !below || below->empty() ||
      !IsUnderFolder(AbsoluteNormalPath(target, here), checked.libraryAbsolute))
    throw EImportUsage("the import folder " + folder + " does not lie inside the library " + checked.library);
  checked.folder = WithSlashes(*below);
  return checked;
}

// The pack's patches from a folder: the same walk and reader as a search.
std::vector<PackItem> ReadFolderPack(const Checked& checked, const TImportOptions& options, SearchObserver* observer,
                                     TTriage& triage) {
  // The pack is read with the sections the library is read with, so both sides' patches are judged
  // alike.
  TSearch search(observer);
  search.SetFilter(options.sections);
  search.FindPatches(checked.pack, options.recursive);
  for (std::size_t i = 0; i < search.UnreadableFolders().Count(); ++i)
    triage.unreadableFolders.push_back(search.UnreadableFolders()[i]);
  // The length of the pack path plus one for its separator, unless it already ends in one. For
  // example, pack "Pads" and path "Pads/Bass/x.pch" give rootEnd 5 and inner path "Bass/x.pch".
  // The std::min keeps a shorter path from overrunning.
  const std::size_t rootEnd = checked.pack.size() + (platform::IsSeparator(checked.pack.back()) ? 0 : 1);
  std::vector<PackItem> items;
  auto inner = [&](const std::string& path) { return WithSlashes(path.substr(std::min(rootEnd, path.size()))); };
  // A file the search could not read becomes a Failed item, with the search's failure reason, or
  // "Cannot read" when none was recorded.
  for (const std::string& path : search.ErrorList()) {
    PackItem item;
    item.info.packPath = inner(path);
    item.info.source = path;
    item.info.kind = PackClass::Failed;
    const TFailure* failure = search.FailureOf(path);
    item.info.reason = failure ? failure->WithoutPath() : "Cannot read";
    items.push_back(std::move(item));
  }
  // Readable patches start as New. Their size and time are taken from LinkStatus at this point,
  // and the patch moves into the item.
  for (TPatchEntry& entry : search.TakePatchList().TakeAll()) {
    PackItem item;
    item.info.packPath = inner(entry.Path());
    item.info.source = entry.Path();
    item.info.kind = PackClass::New;
    item.info.digest = entry.Patch->Digest;
    const platform::FileStatus status = platform::LinkStatus(entry.Path());
    item.info.size = status.size;
    item.info.modifiedNs = status.modifiedNs;
    item.patch = std::move(entry.Patch);
    items.push_back(std::move(item));
  }
  return items;
}

// The library's patches and the pack's candidates in one list, for the
// similar finder; pairs between two library classes are left out.
void FindVariants(std::vector<TPatchEntry>& library, std::vector<PackItem>& items, const TImportOptions& options,
                  const PathOrder& order, const std::atomic<bool>& stop) {
  // The sign tells the side. Library position 0 is stored as -1 and position 3 as -4, while pack
  // item i is stored as i. Keys are patch pointers, because AddAll reorders the entries.
  std::unordered_map<const TPatch*, std::int64_t> owner;  // pack item index, or -1 - library position
  std::vector<TPatchEntry> all;
  all.reserve(library.size() + items.size());
  for (std::size_t i = 0; i < library.size(); ++i) {
    owner.emplace(library[i].Patch.get(), -1 - static_cast<std::int64_t>(i));
    // The library's entries are moved out, and the caller's vector is cleared below in every case.
    all.push_back(std::move(library[i]));
  }
  bool any = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Only New items take part. Their patches move out of the items, which hold none afterwards.
    if (items[i].info.kind != PackClass::New) continue;
    any = true;
    owner.emplace(items[i].patch.get(), static_cast<std::int64_t>(i));
    TPatchEntry entry(std::move(items[i].patch));
    all.push_back(std::move(entry));
  }
  library.clear();
  // With no new patch there is nothing to compare, though the library has already been consumed.
  if (!any) return;
  TPatchList list;
  // AddAll sorts the combined entries and drops any entry whose path is byte-identical to one
  // already present.
  list.AddAll(std::move(all), order);
  // The progress arguments are ignored; the callback is only a point at which a stop request ends
  // the search.
  const std::function<void(std::size_t, std::size_t)> poll = [&](std::size_t, std::size_t) {
    if (stop.load(std::memory_order_relaxed)) throw EAbort();
  };
  const DuplicateGroups groups = FindDuplicateGroups(list, poll);
  // The groups' order, which goes by the files' times, is not used here.
  const SimilarPatches similar =
      FindSimilarPatches(list, groups, options.sections, SimilarRule{options.similarLines, options.similarShare}, poll,
                         [](std::size_t) { return VersionFacts{}; });
  // The nearest library class of each pack patch; a tie goes to the one
  // first in list order.
  struct Best {
    std::uint32_t lines;
    std::uint32_t position;
  };
  std::unordered_map<std::int64_t, Best> best;
  for (const SimilarPair& pair : similar.pairs) {
    const std::int64_t a = owner.at(list[pair.a].Patch.get());
    const std::int64_t b = owner.at(list[pair.b].Patch.get());
    // A pair within one side, library to library or pack to pack, says nothing about the pack.
    if ((a < 0) == (b < 0)) continue;
    const std::int64_t item = a >= 0 ? a : b;
    // The list position of the pair's library side, whose path becomes the variant's "named".
    const std::uint32_t position = a >= 0 ? pair.b : pair.a;
    auto [it, added] = best.try_emplace(item, Best{pair.lines, position});
    // Fewer differing lines win, and equal lines go to the lower list position. For example, (3
    // lines, position 10) then (3, 4) keeps position 4, and a later (2, 20) replaces it.
    if (!added && (pair.lines < it->second.lines || (pair.lines == it->second.lines && position < it->second.position)))
      it->second = Best{pair.lines, position};
  }
  // Every pack item with a nearest library patch becomes a Variant, naming that patch and its line
  // distance.
  for (const auto& [item, found] : best) {
    TPackPatch& info = items[static_cast<std::size_t>(item)].info;
    info.kind = PackClass::Variant;
    info.named = list[found.position].Path();
    info.distance = found.lines;
  }
}

}  // namespace

// A value outside the enumerators falls through to "failed".
std::string_view PackClassWord(PackClass kind) {
  switch (kind) {
    case PackClass::New: return "new";
    case PackClass::Have: return "have";
    case PackClass::Variant: return "variant";
    case PackClass::Repeat: return "repeat";
    case PackClass::Failed: return "failed";
    case PackClass::Unsafe: return "unsafe";
  }
  return "failed";
}

std::size_t TImportResult::Count(TImportCopy::Outcome outcome) const {
  return static_cast<std::size_t>(
      std::count_if(copies.begin(), copies.end(), [&](const TImportCopy& copy) { return copy.outcome == outcome; }));
}

// The library is read before the pack, and between the long steps a stop request is checked for.
TTriage TriagePack(const TImportOptions& options, SearchObserver* observer, const std::atomic<bool>& stop) {
  const Checked checked = CheckOptions(options);
  TTriage triage;
  triage.library = checked.library;
  triage.pack = checked.pack;
  triage.packIsArchive = checked.archive;
  triage.folder = checked.folder;
  triage.sections = options.sections;

  // The library, as a search reads it.
  TSearch librarySearch(observer);
  librarySearch.SetFilter(options.sections);
  librarySearch.FindPatches(checked.library, options.recursive);
  for (const std::string& path : librarySearch.ErrorList()) {
    const TFailure* failure = librarySearch.FailureOf(path);
    // A library error with no recorded failure is still reported, with a generic reason and its
    // path.
    triage.libraryErrors.push_back(failure ? *failure : TFailure{"Cannot read", path, ""});
  }
  for (const std::string& folder : librarySearch.UnreadableFolders()) triage.unreadableFolders.push_back(folder);
  std::vector<TPatchEntry> library = librarySearch.TakePatchList().TakeAll();
  triage.libraryPatches = library.size();
  StopIfAsked(stop);

  std::vector<PackItem> items = checked.archive ? ReadArchivePack(checked.pack, options, stop, triage)
                                                : ReadFolderPack(checked, options, observer, triage);
  StopIfAsked(stop);
  // The pack's list order: the order a search lists paths in.
  const PathOrder order;
  // Stable, so that an archive holding one name twice keeps both, in its order.
  std::stable_sort(items.begin(), items.end(), [&](const PackItem& a, const PackItem& b) {
    return order.Compare(a.info.packPath, b.info.packPath) < 0;
  });

  if (observer) observer->Status(kClassingStatus);
  TFingerprintState state;
  FingerprintIndex libraryIndex;
  libraryIndex.reserve(library.size());
  // Library positions are indexed by fingerprint and then sorted, so that FirstMatch can binary
  // search them.
  for (std::size_t i = 0; i < library.size(); ++i)
    libraryIndex.emplace_back(FingerprintFor(library[i], options.sections, state), static_cast<std::uint32_t>(i));
  std::sort(libraryIndex.begin(), libraryIndex.end());
  StopIfAsked(stop);

  // Each insert goes at upper_bound, so equal fingerprints stay in item order and FirstMatch names
  // the earliest earlier item.
  FingerprintIndex packIndex;  // of the pack's new patches so far, kept sorted
  for (std::size_t i = 0; i < items.size(); ++i) {
    PackItem& item = items[i];
    // Failed and Unsafe items have no patch and keep their class.
    if (!item.patch) continue;
    // Set before the fingerprint is made, so the pack patch is judged under the same sections as
    // the library index.
    item.patch->Filter = options.sections;
    item.fingerprint = FingerprintOf(*item.patch, state);
    const TPatch* patch = item.patch.get();
    // The library is asked first, so a patch matching both a library patch and an earlier pack
    // patch is Have, not Repeat.
    if (const std::optional<std::uint32_t> have = FirstMatch(
            libraryIndex, item.fingerprint, [&](std::uint32_t at) { return patch->SameAs(library[at].Patch.get()); })) {
      const TPatch& kept = *library[*have].Patch;
      item.info.kind = PackClass::Have;
      item.info.named = kept.FileName;
      // Digests are compared first, and the files are read and compared in full only when those
      // agree.
      item.info.identical = kept.Digest == item.info.digest && SameBytes(item.info, kept.FileName);
    } else if (const std::optional<std::uint32_t> earlier =
                   FirstMatch(packIndex, item.fingerprint,
                              [&](std::uint32_t at) { return patch->SameAs(items[at].patch.get()); })) {
      item.info.kind = PackClass::Repeat;
      item.info.named = items[*earlier].info.packPath;
    } else {
      item.info.kind = PackClass::New;
      const auto entry = std::make_pair(item.fingerprint, static_cast<std::uint32_t>(i));
      // A patch becomes New only after both lookups fail, and later items are then matched against
      // it.
      packIndex.insert(std::upper_bound(packIndex.begin(), packIndex.end(), entry), entry);
    }
    StopIfAsked(stop);
  }
  // The patches of other classes are no longer needed.
  for (PackItem& item : items)
    if (item.info.kind != PackClass::New) item.patch.reset();

  // A similarLines of 0 turns the variant search off, and the items stay New.
  if (options.similarLines > 0) {
    if (observer) observer->Status(kFindingSimilarStatus);
    FindVariants(library, items, options, order, stop);
  }

  for (PackItem& item : items) {
    // Unless every archive patch is to be kept, bytes are freed for each class that is never
    // copied. Only archive items hold bytes; folder items are read again from their source.
    if (!options.keepEveryArchivePatch && item.info.kind != PackClass::New && item.info.kind != PackClass::Variant) {
      item.info.bytes.clear();
      item.info.bytes.shrink_to_fit();
    }
    // counts is indexed by the class's enum value, the same index TriageJson uses.
    ++triage.counts[static_cast<std::size_t>(item.info.kind)];
    triage.patches.push_back(std::move(item.info));
  }
  return triage;
}

namespace {

// The held folders of the copies, each opened (or made) once.
class CopyFolders {
public:
  // Owns the held library folder and journals each folder it makes through the borrowed writer,
  // which must outlive it.
  CopyFolders(platform::HeldFolder library, std::string libraryAbsolute, TJournalWriter& journal)
      : library_(std::move(library)), libraryAbsolute_(std::move(libraryAbsolute)), journal_(journal) {}

  // The folder `below` the library ('/' between names), made if missing;
  // each folder made is journalled.
  const platform::HeldFolder& Folder(const std::string& below, std::vector<std::string>& madeBelow) {
    // A folder already opened is reused, so each folder below the library is opened or made only
    // once.
    const auto found = held_.find(below);
    if (found != held_.end()) return found->second;
    std::vector<std::string> made;
    platform::HeldFolder folder = platform::MakeFolderBelow(library_, Native(below), made);
    // Only the folders this call made are journalled, as absolute paths, and reported with '/'
    // between names.
    if (!made.empty()) {
      std::vector<std::string> absolute;
      for (const std::string& path : made) {
        absolute.push_back(JoinPath(libraryAbsolute_, path));
        madeBelow.push_back(WithSlashes(path));
      }
      journal_.Folders(absolute, {});
    }
    // std::map nodes never move, so the returned reference stays valid while further folders are
    // added.
    return held_.emplace(below, std::move(folder)).first->second;
  }

private:
  platform::HeldFolder library_;
  std::string libraryAbsolute_;
  TJournalWriter& journal_;
  std::map<std::string, platform::HeldFolder> held_;
};

// What is copied from a folder pack: its file read through its held folder,
// never through a link.
struct SourceBytes {
  std::string bytes;
  std::int64_t modifiedNs = 0;
  std::string problem;
};

// The file is reached from the held pack folder down, and any failure becomes the problem text
// rather than an exception.
SourceBytes ReadFromFolderPack(const platform::HeldFolder& pack, const TPackPatch& patch) {
  SourceBytes read;
  try {
    const auto [folder, name] = platform::SplitLastName(patch.packPath);
    const platform::HeldFolder held = platform::OpenFolderBelow(pack, Native(std::string(folder)));
    const std::optional<platform::HeldEntry> entry = platform::OpenEntry(held, name);
    if (!entry) {
      read.problem = patch.source + " is gone since it was classed";
      return read;
    }
    // Anything but a plain file, a link included, is refused.
    if (entry->Kind() != platform::EntryKind::File) {
      read.problem = patch.source + " is a link, which is never copied";
      return read;
    }
    const platform::FileContents contents = platform::ReadHeldFile(*entry, patch.source);
    read.bytes.assign(contents.data.get(), contents.size);
    read.modifiedNs = entry->Opened().modifiedNs;
    // A digest differing from the one made at classing means the file changed in between, so it is
    // not copied.
    if (DigestOf(read.bytes) != patch.digest) read.problem = patch.source + " has changed since it was classed";
  } catch (const platform::ELinkInPath& e) {
    read.problem = std::string(e.what());
  } catch (const EInOutError& e) {
    read.problem = e.what();
  }
  return read;
}

}  // namespace

TImportResult CopyIntoLibrary(const TTriage& triage, const TImportCopyOptions& options, SearchObserver* observer,
                              const std::atomic<bool>& stop) {
  SearchObserver silent;
  SearchObserver& watcher = observer ? *observer : silent;
  const std::string here = platform::CurrentDirectory();
  const std::string library = AbsoluteNormalPath(triage.library, here);
  const std::string pack = AbsoluteNormalPath(triage.pack, here);
  const std::string folder = JoinPath(library, Native(triage.folder));
  // Checked again because the triage may come from elsewhere than TriagePack.
  if (!PathBelow(library, folder)) throw EImportUsage("the import folder does not lie inside the library");
  if (options.journal.empty()) throw EImportUsage("no journal given for the copies");

  TJournalHeader header;
  header.import = true;
  header.folder = folder;
  header.root = library;
  header.pack = pack;
  for (std::string_view word : SectionWordsOf(triage.sections)) header.sections.emplace_back(word);
  header.started = UtcTimestamp();
  // The journal is created before anything to copy is looked for, so a journal exists even when
  // nothing is copied.
  TJournalWriter journal = TJournalWriter::Create(options.journal, header);

  TImportResult result;
  result.journal = options.journal;
  std::vector<const TPackPatch*> toCopy;
  // Only New patches are taken, plus Variant ones unless skipVariants is set, in triage order.
  for (const TPackPatch& patch : triage.patches)
    if (patch.kind == PackClass::New || (patch.kind == PackClass::Variant && !options.skipVariants))
      toCopy.push_back(&patch);
  if (toCopy.empty()) return result;

  CopyFolders folders(platform::OpenFolder(library), library, journal);
  platform::HeldFolder packFolder;
  // Opened only for a folder pack; archive bytes are already in the triage.
  if (!triage.packIsArchive) packFolder = platform::OpenFolder(pack);

  SearchProgress progress{SearchPhase::Resolving, 0, 0, 0, toCopy.size()};
  watcher.Progress(progress);
  watcher.Status("Copying the new patches ...");
  auto lastShown = Clock::now();
  std::uint64_t number = 0;
  for (const TPackPatch* patch : toCopy) {
    if (stop.load(std::memory_order_relaxed)) {
      result.stopped = true;
      break;
    }
    TImportCopy copy;
    copy.packPath = patch->packPath;
    // The '/'-joined path below the library. For example, folder "Pads" and pack path "Bass/x.pch"
    // give "Pads/Bass/x.pch".
    const std::string below = triage.folder + "/" + patch->packPath;
    copy.to = JoinPath(triage.library, Native(below));
    // Records the copy with a reason and its default outcome, meaning not copied.
    auto skip = [&](std::string reason) {
      copy.reason = std::move(reason);
      result.copies.push_back(copy);
    };
    // Checked before any file is touched, so that no name can climb out of the import folder.
    if (!IsPlainPackPath(patch->packPath)) {
      skip("its name inside the pack would lead out of the import folder");
      continue;
    }
    SourceBytes source;
    if (triage.packIsArchive) {
      source.bytes = patch->bytes;
      source.modifiedNs = patch->modifiedNs;
    } else {
      source = ReadFromFolderPack(packFolder, *patch);
    }
    if (!source.problem.empty()) {
      skip(source.problem);
      continue;
    }
    const auto [innerFolder, name] = platform::SplitLastName(below);
    try {
      const platform::HeldFolder& into = folders.Folder(std::string(innerFolder), result.madeFolders);
      // A name that is taken is skipped before anything is journalled. WriteNewFile reports a name
      // taken in the meantime as well.
      if (platform::StatusAt(into, name).exists) {
        skip(copy.to + " is taken");
        continue;
      }
      TJournalMove line;
      line.number = ++number;
      line.copy = true;
      // The absolute source: for an archive, the archive path joined with the inner path.
      line.from = patch->source.empty() ? JoinPath(pack, Native(patch->packPath)) : AbsoluteNormalPath(patch->source, here);
      line.to = JoinPath(library, Native(below));
      line.size = source.bytes.size();
      line.contentHash = DigestText(DigestOf(source.bytes));
      line.time = UtcTimestamp();
      line.part = PartNameFor(name);
      // The intent is journalled before the write, so an interrupted copy still leaves a record of
      // what was under way.
      journal.Intend({line});
      const bool placed = platform::WriteNewFile(into, name, line.part, source.bytes, source.modifiedNs);
      try {
        journal.Record({TJournalWriter::Outcome{line.number, placed, placed ? line.to : "", "",
                                                placed ? "" : "the name is taken"}});
      } catch (const EInOutError&) {
        // Only a word after the fact: an undo finds out from the files
        // themselves what came of the copy.
      }
      if (!placed) {
        skip(copy.to + " is taken");
        continue;
      }
      copy.outcome = TImportCopy::Outcome::Copied;
      result.copies.push_back(copy);
    } catch (const platform::ELinkInPath& e) {
      skip(std::string("its folder's path passes through a link or what is no folder: ") + e.what());
    } catch (const EInOutError& e) {
      skip(e.what());
    }
    ++progress.done;
    // Progress is shown at most about every 500 ms, so that reporting does not slow the copies.
    if (Clock::now() - lastShown > std::chrono::milliseconds(500)) {
      watcher.Pair(patch->packPath, "");
      watcher.Progress(progress);
      watcher.KeepResponsive();
      lastShown = Clock::now();
    }
  }
  // Clears the pair last shown once copying ends.
  watcher.Pair("", "");
  return result;
}

// Builds the JSON by hand, two spaces per level, with paths written by AppendJsonPathField.
std::string TriageJson(const TTriage& triage, const TImportResult* copied) {
  std::string out = "{\n  ";
  AppendJsonPathField(out, "library", triage.library);
  out += ",\n  ";
  AppendJsonPathField(out, "pack", triage.pack);
  out += ",\n  ";
  AppendJsonPathField(out, "folder", triage.folder);
  out += ",\n  \"sections\": [";
  bool first = true;
  for (std::string_view word : SectionWordsOf(triage.sections)) {
    if (!first) out += ", ";
    first = false;
    AppendJsonString(out, word);
  }
  out += "],\n  \"library_patches\": " + std::to_string(triage.libraryPatches);
  out += ",\n  \"library_errors\": " + std::to_string(triage.libraryErrors.size());
  out += ",\n  \"counts\": {";
  for (std::size_t k = 0; k < kPackClassCount; ++k) {
    if (k > 0) out += ", ";
    AppendJsonString(out, PackClassWord(static_cast<PackClass>(k)));
    out += ": " + std::to_string(triage.counts[k]);
  }
  out += "},\n  \"patches\": [";
  std::map<std::string_view, const TImportCopy*> outcomes;
  // Keyed by views into `copied->copies`, which must outlive this call. For a path that occurs
  // twice, emplace keeps the first copy.
  if (copied)
    for (const TImportCopy& copy : copied->copies) outcomes.emplace(copy.packPath, &copy);
  for (std::size_t i = 0; i < triage.patches.size(); ++i) {
    const TPackPatch& patch = triage.patches[i];
    out += i == 0 ? "\n    {" : ",\n    {";
    out += "\"class\": ";
    AppendJsonString(out, PackClassWord(patch.kind));
    out += ", ";
    AppendJsonPathField(out, "path", patch.packPath);
    if (!patch.named.empty()) {
      out += ", ";
      AppendJsonPathField(out, "named", patch.named);
    }
    // Distance appears only for variants, and "identical" only for Have.
    if (patch.kind == PackClass::Variant) out += ", \"distance\": " + std::to_string(patch.distance);
    if (patch.kind == PackClass::Have) out += std::string(", \"identical\": ") + (patch.identical ? "true" : "false");
    if (!patch.reason.empty()) {
      out += ", \"reason\": ";
      AppendJsonString(out, Utf8ForDisplay(patch.reason));
    }
    if (const auto found = outcomes.find(patch.packPath); found != outcomes.end()) {
      const TImportCopy& copy = *found->second;
      out += std::string(", \"copied\": ") + (copy.outcome == TImportCopy::Outcome::Copied ? "true" : "false") + ", ";
      AppendJsonPathField(out, "to", copy.to);
      if (!copy.reason.empty()) {
        out += ", \"skipped\": ";
        AppendJsonString(out, Utf8ForDisplay(copy.reason));
      }
    }
    out += "}";
  }
  // An empty list closes as "[]" on the same line.
  out += triage.patches.empty() ? "]" : "\n  ]";
  // The journal and stop flag are written only when copy results are given.
  if (copied) {
    out += ",\n  ";
    AppendJsonPathField(out, "journal", copied->journal);
    out += std::string(",\n  \"stopped\": ") + (copied->stopped ? "true" : "false");
  }
  out += "\n}\n";
  return out;
}

std::string NewImportJournalPath(const std::string& folder, const std::string& besidePath) {
  return NewJournalPath(folder, besidePath, "import-journal");
}

}  // namespace pchdupes
