/*
 * Copies a search's result into flat lists of raw path bytes, without any conversion to text. Each
 * group's members are appended to Members, and the running end of each group is appended to
 * Starts, so group g runs from Starts[g] to Starts[g + 1]. TakeResult also copies the failures and
 * the unreadable folders. TakeSimilar copies each member's distance and digest into lists kept
 * parallel to Members.
 */
#include "result_snapshot.h"

#include "search_result.h"

namespace pchdupes::results {

namespace {

// Copies exactly size bytes, so a path that is not valid text, or that holds a null byte, keeps
// every byte.
QByteArray Bytes(const std::string& path) { return QByteArray(path.data(), static_cast<qsizetype>(path.size())); }

}  // namespace

// Starts begins as {0}, so a group of 3 and then a group of 2 give Members 5 paths, Starts {0, 3,
// 5} and GroupCount 2.
void ResultSnapshot::AddGroup(const QList<QByteArray>& paths, bool allComparedMissing) {
  Members.append(paths);
  AllComparedMissing.append(allComparedMissing);
  Starts.append(Members.size());
  // Every member of a group counts toward PatchesWithDuplicate, the group's first patch included.
  PatchesWithDuplicate += static_cast<std::size_t>(paths.size());
}

void ResultSnapshot::AddSimilarGroup(const QList<QByteArray>& paths, const QList<quint32>& distances,
                                     const QList<QByteArray>& digests) {
  // The distances and digests are appended before AddGroup, one per member, so that index m in
  // Distances and Digests matches index m in Members.
  Distances.append(distances);
  Digests.append(digests);
  AddGroup(paths);
}

ResultSnapshot ResultSnapshot::TakeSimilar(const TSearch& search) {
  const app::SearchResult taken = app::TakeSimilarResult(search);
  ResultSnapshot snapshot;
  snapshot.Similar = true;
  snapshot.SimilarLines = taken.groups.similarLines;
  snapshot.Aborted = taken.aborted;
  snapshot.Outdated = taken.outdated;
  snapshot.Patches = taken.groups.patches;
  snapshot.Root = Bytes(taken.groups.root);
  snapshot.Sections = taken.sections;
  const app::ResultGroups& groups = taken.groups;
  QList<QByteArray> paths, digests;
  QList<quint32> distances;
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    // The three lists are reused from group to group, so they are emptied before each group is
    // filled.
    paths.clear();
    digests.clear();
    distances.clear();
    for (std::size_t m = groups.starts[g]; m < groups.starts[g + 1]; ++m) {
      paths.append(Bytes(groups.members[m]));
      distances.append(groups.distances[m]);
      digests.append(Bytes(groups.digests[m]));
    }
    snapshot.AddSimilarGroup(paths, distances, digests);
  }
  return snapshot;
}

ResultSnapshot ResultSnapshot::TakeResult(const TSearch& search) {
  const app::SearchResult taken = app::TakeSearchResult(search);
  ResultSnapshot snapshot;
  snapshot.Fast = taken.fast;
  snapshot.Aborted = taken.aborted;
  snapshot.Outdated = taken.outdated;
  snapshot.Patches = taken.groups.patches;
  snapshot.Root = Bytes(taken.groups.root);
  snapshot.Sections = taken.sections;
  for (const std::string& path : taken.errors) snapshot.Errors.append(Bytes(path));
  // ErrorMessages and ErrorReasons get one entry per reason, in the same order, so index i in one
  // matches index i in the other.
  for (const TFailure& reason : taken.errorReasons) {
    snapshot.ErrorMessages.append(Bytes(reason.Message()));
    snapshot.ErrorReasons.append(Bytes(reason.WithoutPath()));
  }
  for (const std::string& path : taken.unreadableFolders) snapshot.UnreadableFolders.append(Bytes(path));
  const app::ResultGroups& groups = taken.groups;
  // The final sizes are known in advance, so the lists are reserved once and do not grow step by
  // step.
  snapshot.Members.reserve(static_cast<qsizetype>(groups.members.size()));
  snapshot.Starts.reserve(static_cast<qsizetype>(groups.starts.size()));
  QList<QByteArray> paths;
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    paths.clear();
    for (std::size_t i = 0; i < groups.GroupSize(g); ++i) paths.append(Bytes(groups.Member(g, i)));
    snapshot.AddGroup(paths, groups.allComparedMissing[g]);
  }
  return snapshot;
}

}  // namespace pchdupes::results
