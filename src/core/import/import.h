// Importing a pack: a folder or an archive of patches that arrives from
// elsewhere, much of it often already in the library under other names,
// notes and headers. TriagePack classes every patch of the pack against the
// library and against the pack's earlier patches, changing nothing;
// CopyIntoLibrary then copies what is new (and, if asked, the variants) into
// one folder of the library, never replacing a file, with a journal line
// before each step so that `Undo` (resolve/undo.h) removes the copies again.
//
// Both run on whatever thread calls them, report through the observer, stop
// when `stop` is set, and return their findings as data: nothing here
// prints, so a window's presenter and the command line share them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/digest.h"
#include "base/errors.h"
#include "base/search_observer.h"
#include "compare/similar_patches.h"
#include "read/section_set.h"

namespace pchdupes {

enum class PackClass {
  New,      // no patch of the library has its sound, nor an earlier patch of the pack
  Have,     // a duplicate of a library patch
  Variant,  // no duplicate, but within the asked lines of a library patch
  Repeat,   // a duplicate of an earlier new or variant patch of the pack
  Failed,   // did not load as a patch
  Unsafe,   // an archive entry whose name would leave the import folder, or a link
};
inline constexpr std::size_t kPackClassCount = 6;

// The status line while the pack's patches are looked up in the library.
inline constexpr std::string_view kClassingStatus = "Classing the pack's patches ...";

// "new", "have", "variant", "repeat", "failed", "unsafe".
std::string_view PackClassWord(PackClass kind);

struct TPackPatch {
  // Its path inside the pack, '/' between names ("Bass/Deep.pch").
  std::string packPath;
  // A folder pack's file, by the path it was read from; empty for an
  // archive's entry.
  std::string source;
  PackClass kind = PackClass::Failed;
  // Have and Variant: the library patch's path; Repeat: the earlier pack
  // patch's packPath; else empty.
  std::string named;
  // Variant: the distance in lines to `named`.
  std::uint32_t distance = 0;
  // Have: the bytes are those of `named`.
  bool identical = false;
  // Failed and Unsafe: why (a failure's WithoutPath text, or the reader's).
  std::string reason;
  std::int64_t modifiedNs = 0;
  std::uint64_t size = 0;
  TContentDigest digest;
  // An archive's New and Variant patches (every patch, when asked): their
  // bytes, which a copy writes (a folder pack's file is read again, and
  // checked against `digest`).
  std::string bytes;
};

struct TImportOptions {
  std::string library;
  std::string pack;  // a folder, or an archive pack/pack_reader.h can read
  // Where the copies go, relative to the library; empty for the pack's name
  // without its extension.
  std::string folder;
  TSectionSet sections;
  bool recursive = true;
  // Variants within this many lines (1 to kMaxSimilarLines); 0 for none.
  std::size_t similarLines = 0;
  // And within this share of the smaller patch's compared lines, in
  // percent (1 to 100), as a search's similar patches are.
  std::size_t similarShare = kDefaultSimilarShare;
  // Keep the bytes of an archive's every patch, not only of those to copy:
  // for a window that compares a patch the library has with its copy there,
  // which would otherwise read the archive again for each.
  bool keepEveryArchivePatch = false;
};

struct TTriage {
  // As given, cleaned (no "." names, no trailing separator).
  std::string library;
  std::string pack;
  bool packIsArchive = false;
  // The import folder, relative to the library, '/' between names.
  std::string folder;
  TSectionSet sections;
  // In the pack's list order (the order a search lists paths in).
  std::vector<TPackPatch> patches;
  std::array<std::size_t, kPackClassCount> counts{};
  std::size_t libraryPatches = 0;
  // The library's files that did not load, as a search reports them.
  std::vector<TFailure> libraryErrors;
  // Folders of the library or of the pack that could not be listed.
  std::vector<std::string> unreadableFolders;
  // Why an archive could not be read to its end (its patches after the
  // damage are missing); empty when it was.
  std::string packDamaged;

  std::size_t Count(PackClass kind) const { return counts[static_cast<std::size_t>(kind)]; }
};

// A use of TriagePack or CopyIntoLibrary that cannot be done as asked (no
// library, a pack that is neither a folder nor a readable archive, an import
// folder outside the library, a library and a pack that hold one another).
// Nothing was done.
class EImportUsage : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Classes every patch of the pack. Reads the library as a search would (its
// errors included) and the pack with the same walk and reader. Throws
// EImportUsage, EInOutError when the library or the pack cannot be read at
// all, and EAbort when `stop` is set.
TTriage TriagePack(const TImportOptions& options, SearchObserver* observer, const std::atomic<bool>& stop);

struct TImportCopyOptions {
  bool skipVariants = false;
  // The journal, a file that must not exist yet (NewImportJournalPath).
  std::string journal;
};

struct TImportCopy {
  enum class Outcome { Copied, Skipped };
  std::string packPath;
  std::string to;  // its path in the library
  Outcome outcome = Outcome::Skipped;
  std::string reason;  // why skipped ("LIBRARY/x.pch is taken", ...)
};

struct TImportResult {
  std::string journal;
  // One per patch the copy went to (New, and Variant unless skipped), in
  // the triage's order; a stop leaves out the rest.
  std::vector<TImportCopy> copies;
  // Folders made in the library, relative to it, the outermost first.
  std::vector<std::string> madeFolders;
  bool stopped = false;

  std::size_t Count(TImportCopy::Outcome outcome) const;
};

// Copies the triage's New patches, and its Variant ones unless
// `skipVariants`, into LIBRARY/FOLDER, keeping the pack's inner folders and
// each file's modification time, never replacing anything. Throws
// EInOutError when the journal cannot be made; a patch that cannot be
// copied is skipped with its reason.
TImportResult CopyIntoLibrary(const TTriage& triage, const TImportCopyOptions& options, SearchObserver* observer,
                              const std::atomic<bool>& stop);

// The triage as JSON, for scripts: the library, the pack, the import folder,
// the counts, and every pack patch with its class, its path in the pack, the
// patch it names, the distance of a variant and whether a have is
// identical; paths that are not UTF-8 have "_base64" twins as in the
// search's JSON. With `copied`, what came of each copy too.
std::string TriageJson(const TTriage& triage, const TImportResult* copied);

// A new import journal's name beside `besidePath` (its stem, "-import-",
// the time), or in `folder` when it is empty; one that does not exist yet.
std::string NewImportJournalPath(const std::string& folder, const std::string& besidePath);

}  // namespace pchdupes
