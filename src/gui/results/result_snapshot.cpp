#include "result_snapshot.h"

#include "read/patch.h"
#include "find/search.h"

namespace pchdupes::results {

namespace {

QByteArray Bytes(const std::string& path) { return QByteArray(path.data(), static_cast<qsizetype>(path.size())); }

}  // namespace

void ResultSnapshot::AddGroup(const QList<QByteArray>& paths, bool allComparedMissing) {
  Members.append(paths);
  AllComparedMissing.append(allComparedMissing);
  Starts.append(Members.size());
  PatchesWithDuplicate += static_cast<std::size_t>(paths.size());
}

void ResultSnapshot::AddSimilarGroup(const QList<QByteArray>& paths, const QList<quint32>& distances,
                                     const QList<QByteArray>& digests) {
  Distances.append(distances);
  Digests.append(digests);
  AddGroup(paths);
}

ResultSnapshot ResultSnapshot::TakeSimilar(const TSearch& search) {
  ResultSnapshot snapshot;
  const TSearchResult& result = search.Result();
  const TPatchList& patches = search.PatchList();
  snapshot.Similar = true;
  snapshot.SimilarLines = result.Similar.limit;
  snapshot.Aborted = result.Aborted;
  snapshot.Patches = patches.Count();
  snapshot.Root = Bytes(search.Root());
  snapshot.Sections = search.Filter();
  if (result.Similar.limit == 0) return snapshot;
  if (!result.Aborted && result.Processed != patches.Count()) {
    snapshot.Outdated = !result.Similar.groups.empty();
    return snapshot;
  }
  QList<QByteArray> paths, digests;
  QList<quint32> distances;
  for (const std::vector<SimilarGroupMember>& group : result.Similar.groups) {
    paths.clear();
    digests.clear();
    distances.clear();
    for (const SimilarGroupMember& member : group) {
      if (member.position >= patches.Count()) continue;
      const TPatchEntry& entry = patches[member.position];
      paths.append(Bytes(entry.Path()));
      distances.append(member.lines);
      digests.append(QByteArray::fromStdString(DigestText(entry.Patch->Digest)));
    }
    if (paths.size() >= 2) snapshot.AddSimilarGroup(paths, distances, digests);
  }
  return snapshot;
}

ResultSnapshot ResultSnapshot::TakeResult(const TSearch& search) {
  ResultSnapshot snapshot;
  const TSearchResult& result = search.Result();
  const TPatchList& patches = search.PatchList();
  snapshot.Fast = result.Fast;
  snapshot.Aborted = result.Aborted;
  snapshot.Patches = patches.Count();
  snapshot.Root = Bytes(search.Root());
  snapshot.Sections = search.Filter();

  for (const std::string& path : search.ErrorList()) {
    snapshot.Errors.append(Bytes(path));
    const std::string_view reason = search.ErrorReason(path);
    snapshot.ErrorReasons.append(QByteArray(reason.data(), static_cast<qsizetype>(reason.size())));
  }
  for (const std::string& path : search.UnreadableFolders()) snapshot.UnreadableFolders.append(Bytes(path));

  const DuplicateGroups& groups = result.Groups;
  // A finished comparison processed the whole list; a list of another size
  // was changed since, and its positions no longer name the same patches.
  if (!result.Aborted && groups.GroupCount() > 0 && result.Processed != patches.Count()) {
    snapshot.Outdated = true;
    return snapshot;
  }
  snapshot.Members.reserve(static_cast<qsizetype>(groups.MemberCount()));
  snapshot.Starts.reserve(static_cast<qsizetype>(groups.GroupCount()) + 1);
  QList<QByteArray> paths;
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    paths.clear();
    bool allComparedMissing = false;
    for (std::uint32_t position : groups.Group(g)) {
      if (position >= patches.Count()) continue;
      // The members are alike on the compared sections: one tells for all.
      if (paths.isEmpty()) allComparedMissing = LacksEverySlot(*patches[position].Patch, snapshot.Sections);
      paths.append(Bytes(patches[position].Path()));
    }
    if (paths.size() >= 2) snapshot.AddGroup(paths, allComparedMissing);
  }
  return snapshot;
}

}  // namespace pchdupes::results
