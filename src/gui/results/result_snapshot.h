// The part of a search's result the results window shows, taken at once so
// that the window stays consistent while the main window starts a new run.
// Only the members of duplicate groups and the failed files are copied, as
// raw path bytes; turning them into text waits until a row is shown.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstddef>

#include "read/section_set.h"

namespace pchdupes {
class TSearch;
}

namespace pchdupes::results {

struct ResultSnapshot {
  bool Fast = false;
  bool Aborted = false;
  // The patch list no longer matches the result (patches were added after
  // the comparison), so no groups were taken.
  bool Outdated = false;
  std::size_t Patches = 0;  // patches in the list
  std::size_t PatchesWithDuplicate = 0;
  // The root the search was given and the sections it compared, which
  // acting on the groups and comparing two patches go by.
  QByteArray Root;
  TSectionSet Sections;

  // The paths of every group's members, group after group, each group in
  // list order; group g is Members[Starts[g]] up to Members[Starts[g + 1]].
  QList<QByteArray> Members;
  QList<qsizetype> Starts{0};
  // Per group: its members have none of the compared sections, so they
  // match only because there was nothing to compare.
  QList<bool> AllComparedMissing;
  // Groups of similar patches, not of duplicates: each member's distance in
  // lines to its group's first patch, and the digest (DigestText) of its
  // bytes as the search read them, both beside Members.
  bool Similar = false;
  std::size_t SimilarLines = 0;  // the limit they were found within
  QList<quint32> Distances;
  QList<QByteArray> Digests;
  QList<QByteArray> Errors;  // the files that failed to load, in list order
  QList<QByteArray> ErrorMessages;  // why each of them failed, a message naming it
  QList<QByteArray> ErrorReasons;  // the same without the path
  QList<QByteArray> UnreadableFolders;  // the folders that could not be listed, in list order

  qsizetype GroupCount() const { return Starts.size() - 1; }
  qsizetype GroupSize(qsizetype g) const { return Starts[g + 1] - Starts[g]; }
  const QByteArray& Member(qsizetype g, qsizetype i) const { return Members[Starts[g] + i]; }

  // Adds a group; used by TakeResult and by code that shows made-up results.
  void AddGroup(const QList<QByteArray>& paths, bool allComparedMissing = false);
  // Adds a group of similar patches.
  void AddSimilarGroup(const QList<QByteArray>& paths, const QList<quint32>& distances,
                       const QList<QByteArray>& digests);

  static ResultSnapshot TakeResult(const TSearch& search);
  // The groups of similar patches the search found, when it looked for them.
  static ResultSnapshot TakeSimilar(const TSearch& search);
};

}  // namespace pchdupes::results
