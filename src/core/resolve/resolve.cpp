#include "resolve/resolve.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <map>
#include <thread>
#include <utility>

#include "base/digest.h"
#include "base/errors.h"
#include "base/paths.h"
#include "platform/held_entries.h"
#include "platform/trash.h"
#include "read/patch.h"
#include "resolve/places.h"

namespace pchdupes {

namespace {

using Clock = std::chrono::steady_clock;

// Moves are journalled a batch at a time, each batch in one write that is on
// the disk before any of its moves is made: a journal line per move, each
// waited for, would cost more than everything else together.
constexpr std::size_t kBatch = 1024;
constexpr auto kPairRefresh = std::chrono::milliseconds(500);

using Identity = FileIdentity;

// What a kept patch needs, by identity: the path of the kept patch that
// needs it, and whether it is that patch's own entry.
struct Need {
  std::string keeper;
  bool itself = false;
};

// A patch read again for the checks, with the digest of its bytes.
struct Reread {
  std::unique_ptr<TPatch> patch;
  std::string hash;
  std::uint64_t size = 0;
  std::string error;  // why it cannot be compared
};

Reread FromBytes(const std::string& path, std::string_view bytes, TSectionSet sections) {
  Reread read;
  try {
    read.hash = DigestText(DigestOf(bytes));
    read.size = bytes.size();
    read.patch = TPatch::FromText(path, bytes);
    read.patch->Filter = sections;
  } catch (const ERejected& rejected) {
    read.patch.reset();
    read.error = "it is no longer read as a patch (" + rejected.Facts().reason + ")";
  }
  return read;
}

// A link is compared by what it leads to. Only read: the link itself is what
// moves.
Reread ReadThroughLink(const std::string& path, TSectionSet sections) {
  try {
    const platform::FileContents contents = platform::ReadWholeFile(path, platform::EntryKind::Link);
    return FromBytes(path, std::string_view(contents.data.get(), contents.size), sections);
  } catch (const EInOutError& e) {
    Reread read;
    read.error = e.what();
    return read;
  }
}

std::string_view KindName(platform::EntryKind kind) {
  switch (kind) {
    case platform::EntryKind::Directory: return "a folder";
    case platform::EntryKind::File: return "a file";
    case platform::EntryKind::Link: return "a link";
    case platform::EntryKind::Other: return "a special file";
  }
  return "something else";
}

// What the moves of one run hold in common.
class Resolver {
public:
  Resolver(const TResolveTarget& target, const TResolveContext& context, TJournalWriter& journal,
           SearchObserver& observer, const std::atomic<bool>& stop, TResolveResult& result)
      : target_(target), context_(context), journal_(journal), observer_(observer), stop_(stop), result_(result) {}

  void Run(const TResolvePlan& plan);

private:
  struct Pending {
    std::size_t result;  // index into result_.members
    TJournalMove move;
    std::string below;                  // the member's path below the root
    platform::FileStatus status;        // of the member when its bytes were checked
    std::string keeper;
    std::string keeperBelow;
    platform::FileStatus keeperStatus;  // of the kept patch when checked
  };

  // A member after its checks: its result, and the move when it passed.
  struct Checked {
    TMemberResult result;
    std::optional<Pending> move;
  };

  struct Keeper {
    const TPlanMember* member = nullptr;
    std::string below;
    platform::FileStatus status;
    Reread read;
  };

  // Some members of a group, [begin, end) of those to move: a batch holds
  // whole groups, but a large group is shared out over several batches.
  struct Part {
    const TPlanGroup* group;
    std::size_t begin;
    std::size_t end;
  };

  // The folder the last entry a checking thread read lay in: the members
  // of a group, and the groups of a batch, often share one. Only for the
  // checks; the move walks from the root again.
  struct FolderCache {
    std::string below;
    platform::HeldFolder folder;
    std::string error;
  };
  // The checks read files and nothing else, so the parts of a batch are
  // checked on every core at once.
  std::vector<Checked> CheckPart(const Part& part, FolderCache& cache) const;
  Keeper ChooseKeeper(const TPlanGroup& group, std::string& whyNone, FolderCache& cache) const;
  // `similar`: the member is in a group of similar patches.
  Checked Check(const TPlanMember& member, const Keeper& keeper, bool similar, FolderCache& cache) const;
  // The entry at `below` (under the root), read through the descriptor
  // that holds it, with what it was while it was read.
  struct Held {
    std::optional<platform::HeldEntry> entry;
    platform::FileStatus status;
    Reread read;
    std::string error;
  };
  Held ReadBelowRoot(const std::string& path, const std::string& below, platform::EntryKind expected,
                     FolderCache& cache) const;
  void CheckAndMove(const std::vector<Part>& parts);
  void Flush();
  // One move of Flush; fills outcome.moved or outcome.reason.
  void MoveOne(const Pending& pending, TJournalWriter::Outcome& outcome);
  void MoveToFolder(const Pending& pending, const Place& from, const platform::HeldEntry& entry,
                    TJournalWriter::Outcome& outcome);
  bool FinishCutShortMove(const Pending& pending, const Place& from, const platform::HeldEntry& entry,
                          const platform::HeldFolder& to, const std::string& toName);
  void RemoveEmptiedFolders(const std::vector<std::string>& folders, std::vector<std::string>& removed);
  // The entry at `below` (under the root) in its folder: the one kept from
  // an earlier move of the batch when the system keeps a held folder at
  // its path, else reached anew from the root (and kept).
  Place ReachKept(const std::string& below);
  void Fail(const std::string& what);
  void Tick(const std::string& member);

  const TResolveTarget& target_;
  const TResolveContext& context_;
  TJournalWriter& journal_;
  SearchObserver& observer_;
  const std::atomic<bool>& stop_;
  TResolveResult& result_;

  platform::HeldFolder root_;
  std::shared_ptr<const TTargetHold> hold_;
  std::uint64_t targetDevice_ = 0;  // the file system of the target's nearest folder
  std::map<Identity, Need> needed_;
  std::vector<Pending> pending_;
  // The folders the moves of a batch went from and to, and those of their
  // kept patches, by their paths below the root and the target, held for
  // the next moves (see ReachKept); let go at the end of each batch, before
  // emptied folders are removed. A batch's members lie in a few folders.
  std::map<std::string, platform::HeldFolder, std::less<>> fromKept_;
  std::map<std::string, platform::HeldFolder, std::less<>> toKept_;
  std::uint64_t nextNumber_ = 1;
  SearchProgress progress_{SearchPhase::Resolving, 0, 0, 0, 0};
  Clock::time_point lastShown_ = Clock::now() - kPairRefresh;
};

Resolver::Held Resolver::ReadBelowRoot(const std::string& path, const std::string& below,
                                       platform::EntryKind expected, FolderCache& cache) const {
  Held held;
  const auto [folderBelow, name] = platform::SplitLastName(below);
  if (!cache.folder.IsOpen() || cache.below != folderBelow) {
    Place place = Reach(root_, below);
    cache.below = place.folderBelow;
    cache.folder = std::move(place.folder);
    cache.error = std::move(place.error);
  }
  if (!cache.error.empty()) {
    held.error = cache.error;
    return held;
  }
  const platform::HeldFolder& folder = cache.folder;
  const std::string entryName(name);
  auto otherKind = [&](const platform::FileStatus& seen) {
    held.status = seen;
    held.error = seen.exists ? "it is now " + std::string(KindName(seen.kind)) + ", not " +
                                   std::string(KindName(expected))
                             : "it is no longer there";
  };
  try {
    held.entry = platform::OpenEntry(folder, entryName);
  } catch (const EInOutError& e) {
    // A folder, a FIFO or the like, which is never opened; or one that
    // cannot be opened at all.
    const platform::FileStatus seen = platform::StatusAt(folder, entryName);
    if (seen.exists && seen.kind != expected) {
      otherKind(seen);
    } else {
      held.status = seen;
      held.error = e.what();
    }
    return held;
  }
  if (!held.entry) {
    held.error = "it is no longer there";
    return held;
  }
  try {
    held.status = held.entry->Opened();
    if (held.entry->Kind() != expected) {
      otherKind(held.status);
      return held;
    }
    if (expected == platform::EntryKind::Link) {
      held.read = ReadThroughLink(path, context_.sections);
    } else {
      const platform::FileContents contents = platform::ReadHeldFile(*held.entry, path);
      held.read = FromBytes(path, std::string_view(contents.data.get(), contents.size), context_.sections);
    }
    // Bytes read while they were written may be neither version.
    if (!platform::StatusOf(*held.entry).Unchanged(held.status)) held.error = "it changed while it was checked";
  } catch (const EInOutError& e) {
    held.error = e.what();
  }
  if (held.error.empty() && !held.read.patch) held.error = "it cannot be compared: " + held.read.error;
  return held;
}

Resolver::Keeper Resolver::ChooseKeeper(const TPlanGroup& group, std::string& whyNone, FolderCache& cache) const {
  for (const TPlanMember& member : group.members) {
    if (!member.keep) continue;
    Keeper keeper;
    const std::optional<std::string> below = PathBelow(context_.root, member.path);
    if (!below) {
      whyNone = "the kept patch " + member.path + " is not below the root " + context_.root;
      continue;
    }
    Held held = ReadBelowRoot(member.path, *below, member.status.kind, cache);
    if (!held.error.empty()) {
      // "it is no longer there" -> "the kept patch P is no longer there"
      const bool it = held.error.starts_with("it ");
      whyNone = "the kept patch " + member.path + (it ? " " + held.error.substr(3) : ": " + held.error);
      continue;
    }
    // Had the search seen these sections, the group would have been one
    // that matches on nothing, which is not acted on unless asked.
    // (Variants are no such sameness: one of them may lack every section.)
    if (!group.allComparedMissing && !group.similar && LacksEverySlot(*held.read.patch, context_.sections)) {
      whyNone = "the kept patch " + member.path + " now has none of the compared sections";
      continue;
    }
    // The members of a similar group differ from the kept patch by design;
    // they go only while the one that stays is still the version the user
    // saw beside them.
    if (group.similar && (member.readDigest.empty() || held.read.hash != member.readDigest)) {
      whyNone = "the kept patch " + member.path + " has changed since the search read it";
      continue;
    }
    keeper.member = &member;
    keeper.below = *below;
    keeper.status = held.status;
    keeper.read = std::move(held.read);
    return keeper;
  }
  if (whyNone.empty()) whyNone = "its group has no patch to keep";
  return Keeper{};
}

std::vector<Resolver::Checked> Resolver::CheckPart(const Part& part, FolderCache& cache) const {
  std::vector<Checked> checked;
  std::string whyNone;
  const Keeper keeper = ChooseKeeper(*part.group, whyNone, cache);
  std::size_t mover = 0;
  for (const TPlanMember& member : part.group->members) {
    if (member.keep) continue;
    const std::size_t index = mover++;
    if (index < part.begin || index >= part.end) continue;
    if (keeper.member != nullptr) {
      checked.push_back(Check(member, keeper, part.group->similar, cache));
      continue;
    }
    Checked skipped;
    skipped.result.path = member.path;
    skipped.result.size = member.status.size;
    skipped.result.reason = whyNone;
    checked.push_back(std::move(skipped));
  }
  return checked;
}

Resolver::Checked Resolver::Check(const TPlanMember& member, const Keeper& keeper, bool similar,
                                   FolderCache& cache) const {
  const std::string& path = member.path;
  Checked checked;
  checked.result.path = path;
  checked.result.size = member.status.size;
  auto skip = [&](std::string reason) {
    checked.result.reason = std::move(reason);
    return std::move(checked);
  };
  // The same for every action: nothing outside the root is touched.
  const std::optional<std::string> below = PathBelow(context_.root, path);
  if (!below) return skip("it is not below the root " + context_.root);
  const Held held = ReadBelowRoot(path, *below, member.status.kind, cache);
  if (held.status.exists) checked.result.size = held.status.size;
  if (held.status.exists) {
    if (const auto need = needed_.find({held.status.device, held.status.inode}); need != needed_.end()) {
      return skip(need->second.itself
                      ? "it is the kept patch " + need->second.keeper + " under another name (a hard link)"
                      : "the kept link " + need->second.keeper + " leads to it");
    }
  }
  if (!held.error.empty()) return skip(held.error);
  if (similar) {
    if (member.readDigest.empty() || held.read.hash != member.readDigest)
      return skip("it has changed since the search read it");
  } else if (!keeper.read.patch->SameAs(held.read.patch.get())) {
    return skip("it is no longer a duplicate of " + keeper.member->path + " on the chosen sections");
  }

  TJournalMove move;
  move.from = path;
  move.trash = target_.trash;
  move.kind = held.entry->Kind();
  move.size = held.status.size;
  move.contentHash = held.read.hash;
  if (move.kind == platform::EntryKind::Link) {
    try {
      move.linkTarget = platform::ReadHeldLink(*held.entry, path);
    } catch (const EInOutError& e) {
      return skip(e.what());
    }
  }
  move.device = held.status.device;
  move.inode = held.status.inode;
  if (!target_.trash) {
    // Whether the place is free, the move itself finds out: it never replaces.
    move.to = JoinPath(target_.folder, *below);
    move.part = PartNameFor(platform::SplitLastName(*below).second);
  }
  checked.move = Pending{0, std::move(move), *below, held.status, keeper.member->path, keeper.below, keeper.status};
  return checked;
}

void Resolver::CheckAndMove(const std::vector<Part>& parts) {
  std::vector<std::vector<Checked>> checked(parts.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    FolderCache cache;  // this thread's own
    for (std::size_t p; !stop_.load(std::memory_order_relaxed) && (p = next.fetch_add(1)) < parts.size();)
      checked[p] = CheckPart(parts[p], cache);
  };
  {
    const unsigned cores = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::jthread> helpers;
    for (unsigned h = 1; h < cores && h < parts.size(); ++h) helpers.emplace_back(work);
    work();
  }
  // A stop in the middle of the checks: none of this batch moves.
  if (stop_.load(std::memory_order_relaxed)) {
    result_.stopped = true;
    return;
  }
  const std::string time = UtcTimestamp();
  for (std::vector<Checked>& group : checked) {
    for (Checked& member : group) {
      result_.members.push_back(std::move(member.result));
      if (!member.move) continue;
      member.move->result = result_.members.size() - 1;
      member.move->move.number = nextNumber_++;
      member.move->move.time = time;
      pending_.push_back(std::move(*member.move));
    }
  }
  progress_.done = result_.members.size();
  if (!result_.members.empty()) Tick(result_.members.back().path);
  Flush();
}

void Resolver::Fail(const std::string& what) {
  result_.failure = what;
  for (const Pending& pending : pending_) {
    TMemberResult& member = result_.members[pending.result];
    if (member.outcome != TMemberResult::Outcome::Moved && member.reason.empty())
      member.reason = "it was not moved: the journal could not be written";
  }
  pending_.clear();
}

Place Resolver::ReachKept(const std::string& below) {
  if (!platform::kHeldFoldersKeepTheirPaths) return Reach(root_, below);
  const auto [folderBelow, name] = platform::SplitLastName(below);
  if (const auto kept = fromKept_.find(folderBelow); kept != fromKept_.end()) {
    Place place;
    place.folder = platform::OpenFolderBelow(kept->second, "");
    place.folderBelow = kept->first;
    place.name = std::string(name);
    return place;
  }
  Place place = Reach(root_, below);
  if (place.error.empty()) fromKept_.emplace(place.folderBelow, platform::OpenFolderBelow(place.folder, ""));
  return place;
}

void Resolver::MoveToFolder(const Pending& pending, const Place& from, const platform::HeldEntry& entry,
                            TJournalWriter::Outcome& outcome) {
  const auto [folderBelow, name] = platform::SplitLastName(pending.below);
  std::vector<std::string> made;
  platform::HeldFolder to;
  if (const auto kept = toKept_.find(folderBelow); kept != toKept_.end()) {
    to = platform::OpenFolderBelow(kept->second, "");
  } else {
    try {
      to = platform::MakeFolderBelow(hold_->existing, JoinBelow(hold_->missing, folderBelow), made);
      if (platform::kHeldFoldersKeepTheirPaths) toKept_.emplace(folderBelow, platform::OpenFolderBelow(to, ""));
    } catch (const platform::ELinkInPath& e) {
      outcome.reason = std::string("the target's path passes through a link or what is no folder: ") + e.what();
    } catch (const EInOutError& e) {
      outcome.reason = e.what();
    }
  }
  std::vector<std::string> madePaths;
  for (const std::string& folder : made) madePaths.push_back(JoinPath(hold_->existing.Path(), folder));
  if (!madePaths.empty()) {
    try {
      journal_.Folders(madePaths, {});
    } catch (const EInOutError&) {
      // Only an empty folder would be left behind by an undo.
    }
  }
  if (!to.IsOpen()) return;

  const std::string toName(name);
  // A copy under its part name that an earlier resolve, cut short, left:
  // only a move to another file system makes one.
  if (pending.status.device != targetDevice_ && platform::StatusAt(to, pending.move.part).exists) {
    const platform::FileContents contents = platform::ReadHeldFile(entry, pending.move.from);
    std::optional<platform::HeldEntry> copy;
    if (!IsCutShortCopyOf(to, pending.move.part, std::string_view(contents.data.get(), contents.size), copy) ||
        !platform::RemoveHeldEntry(to, pending.move.part, *copy)) {
      outcome.reason = JoinPath(to.Path(), pending.move.part) + " is in the way";
      return;
    }
  }
  switch (platform::MoveHeldEntry(entry, pending.status,
                                  platform::HeldMove{from.folder, from.name, to, toName, pending.move.part})) {
    case platform::MoveOutcome::Moved:
      outcome.moved = true;
      outcome.to = pending.move.to;
      break;
    case platform::MoveOutcome::Taken:
      if (FinishCutShortMove(pending, from, entry, to, toName)) {
        outcome.moved = true;
        outcome.to = pending.move.to;
      } else {
        outcome.reason = pending.move.to + " already exists";
      }
      break;
    case platform::MoveOutcome::Changed: outcome.reason = "it changed after it was checked"; break;
  }
}

bool Resolver::FinishCutShortMove(const Pending& pending, const Place& from, const platform::HeldEntry& entry,
                                  const platform::HeldFolder& to, const std::string& toName) {
  // A move to another file system cut short after the copy took its name:
  // the copy is whole in place (another file with the same bytes), and only
  // the original's removal is left.
  const platform::FileStatus there = platform::StatusAt(to, toName);
  // Only across file systems: within one, a move is a rename and leaves no
  // copy, so a file of the same bytes there is someone else's.
  if (entry.Kind() != platform::EntryKind::File || there.kind != platform::EntryKind::File ||
      there.size != pending.status.size || there.device == pending.status.device)
    return false;
  const platform::FileContents contents = platform::ReadHeldFile(entry, pending.move.from);
  std::optional<platform::HeldEntry> copy;
  if (!IsCutShortCopyOf(to, toName, std::string_view(contents.data.get(), contents.size), copy) ||
      platform::StatusOf(*copy).size != contents.size)
    return false;
  platform::SyncFolder(to);
  return platform::StatusOf(entry).Unchanged(pending.status) && platform::RemoveHeldEntry(from.folder, from.name, entry);
}

void Resolver::MoveOne(const Pending& pending, TJournalWriter::Outcome& outcome) {
  const Place from = ReachKept(pending.below);
  if (!from.error.empty()) {
    outcome.reason = from.error;
    return;
  }
  std::optional<platform::HeldEntry> entry = platform::OpenEntry(from.folder, from.name);
  // The last look, through the descriptor the move goes by (for a move to a
  // folder, the move looks once more right before it acts).
  if (!entry || !entry->Opened().Unchanged(pending.status)) {
    outcome.reason = "it changed after it was checked";
    return;
  }
  if (target_.trash) {
    // The desktop's Trash takes a path: the one just checked, let go first
    // (on Windows a held file cannot be renamed by another handle).
    entry.reset();
    const platform::TrashedEntry trashed = platform::MoveToTrash(pending.move.from, pending.status);
    outcome.moved = true;
    outcome.to = trashed.path;
    outcome.trashInfo = trashed.infoPath;
    return;
  }
  MoveToFolder(pending, from, *entry, outcome);
}

void Resolver::RemoveEmptiedFolders(const std::vector<std::string>& folders, std::vector<std::string>& removed) {
  for (std::string folder : folders) {
    // Up to the root, never the root itself. A folder that still holds
    // something stays (rmdir takes only an empty one), and may go later,
    // with the last of its folders.
    while (!folder.empty()) {
      const auto [parent, name] = platform::SplitLastName(folder);
      const std::string parentBelow(parent);
      try {
        const platform::HeldFolder held = platform::OpenFolderBelow(root_, parentBelow);
        if (!platform::RemoveEmptyFolder(held, name)) break;
        removed.push_back(JoinPath(context_.root, folder));
      } catch (const EInOutError&) {
        break;
      }
      folder = parentBelow;
    }
  }
}

void Resolver::Flush() {
  if (pending_.empty() || !result_.failure.empty()) return;
  std::vector<TJournalMove> moves;
  moves.reserve(pending_.size());
  for (const Pending& pending : pending_) moves.push_back(pending.move);
  try {
    journal_.Intend(moves);
  } catch (const EInOutError& e) {
    return Fail(std::string(e.what()) + "; nothing more was moved");
  }

  std::vector<TJournalWriter::Outcome> outcomes;
  outcomes.reserve(pending_.size());
  // The kept patch is looked at again right before the first move of its
  // group here; its other members follow at once.
  const std::string* keeperLookedAt = nullptr;
  bool keeperUnchanged = false;
  std::vector<std::string> emptied;
  for (const Pending& pending : pending_) {
    TMemberResult& member = result_.members[pending.result];
    TJournalWriter::Outcome outcome{pending.move.number, false, {}, {}, {}};
    if (keeperLookedAt == nullptr || *keeperLookedAt != pending.keeper) {
      keeperLookedAt = &pending.keeper;
      const Place keeper = ReachKept(pending.keeperBelow);
      keeperUnchanged =
          keeper.error.empty() && platform::StatusAt(keeper.folder, keeper.name).Unchanged(pending.keeperStatus);
    }
    if (!keeperUnchanged) {
      outcome.reason = "the kept patch " + pending.keeper + " changed after it was checked";
    } else {
      try {
        MoveOne(pending, outcome);
      } catch (const std::exception& e) {
        outcome.reason = e.what();
      }
    }
    if (outcome.moved) {
      member.outcome = TMemberResult::Outcome::Moved;
      member.destination = outcome.to.empty() ? std::string(platform::kTrashName) : outcome.to;
      emptied.push_back(std::string(platform::SplitLastName(pending.below).first));
    } else {
      member.reason = outcome.reason;
    }
    outcomes.push_back(std::move(outcome));
  }
  pending_.clear();
  // A held folder cannot be removed (on Windows), and a user may act on
  // them between batches.
  fromKept_.clear();
  toKept_.clear();
  try {
    journal_.Record(outcomes);
  } catch (const EInOutError& e) {
    // The moves are in the journal already, so undo finds them; but a
    // journal that cannot be written takes no more.
    result_.failure = std::string(e.what()) + "; nothing more was moved";
    return;
  }
  // The deepest first, so that a folder emptied of its last folder goes too.
  std::sort(emptied.begin(), emptied.end());
  emptied.erase(std::unique(emptied.begin(), emptied.end()), emptied.end());
  std::stable_sort(emptied.begin(), emptied.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::vector<std::string> removed;
  RemoveEmptiedFolders(emptied, removed);
  try {
    journal_.Folders({}, removed);
  } catch (const EInOutError&) {
    // Undo makes the folders its moves need all the same.
  }
}

void Resolver::Tick(const std::string& member) {
  const Clock::time_point now = Clock::now();
  if (now - lastShown_ <= kPairRefresh) return;
  observer_.Pair(member, "");
  observer_.Progress(progress_);
  observer_.KeepResponsive();
  lastShown_ = Clock::now();
}

void Resolver::Run(const TResolvePlan& plan) {
  for (const TPlanGroup& group : plan.groups)
    progress_.total += static_cast<std::size_t>(
        std::count_if(group.members.begin(), group.members.end(), [](const TPlanMember& m) { return !m.keep; }));
  try {
    root_ = platform::OpenFolder(context_.root);
    if (!target_.trash) {
      hold_ = target_.hold ? target_.hold : HoldTargetFolder(target_.folder);
      // A folder mounted inside the target is on another file system,
      // which this misses: a part left there is then in the way, and named.
      targetDevice_ = platform::StatusOf(hold_->existing).device;
    }
  } catch (const EInOutError& e) {
    result_.failure = std::string(e.what()) + "; nothing was moved";
    result_.notTried = progress_.total;
    return;
  }
  // Looked at now, not when the plan was made.
  std::vector<std::string> kept;
  for (const TPlanGroup& group : plan.groups)
    for (const TPlanMember& member : group.members)
      if (member.keep) kept.push_back(member.path);
  const std::vector<platform::FileStatus> looks = platform::LinkStatusesOf(kept);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::vector<Identity> entries = KeptEntries(kept[k], looks[k]);
    for (std::size_t e = 0; e < entries.size(); ++e) needed_.try_emplace(entries[e], Need{kept[k], e == 0});
  }

  std::vector<Part> batch;
  std::size_t moves = 0;
  auto stopped = [&] {
    if (!result_.stopped && stop_.load(std::memory_order_relaxed)) result_.stopped = true;
    return result_.stopped || !result_.failure.empty();
  };
  for (const TPlanGroup& group : plan.groups) {
    const auto toMove = static_cast<std::size_t>(
        std::count_if(group.members.begin(), group.members.end(), [](const TPlanMember& m) { return !m.keep; }));
    for (std::size_t begin = 0; begin < toMove;) {
      const std::size_t end = std::min(toMove, begin + (kBatch - moves));
      batch.push_back(Part{&group, begin, end});
      moves += end - begin;
      begin = end;
      if (moves < kBatch) continue;
      CheckAndMove(batch);
      batch.clear();
      moves = 0;
      if (stopped()) break;
    }
    if (stopped()) break;
  }
  if (!stopped() && !batch.empty()) CheckAndMove(batch);
  // Those the journal's failure (or a stop) kept from being tried at all.
  result_.notTried = progress_.total - std::min(progress_.total, result_.members.size());
}

}  // namespace

std::shared_ptr<const TTargetHold> HoldTargetFolder(const std::string& folder) {
  std::string existing = StripTrailingSeparator(folder);
  std::vector<std::string> missing;
  while (!platform::IsDirectory(existing)) {
    if (platform::LinkStatus(existing).exists)
      throw EInOutError("Cannot make the folder", existing, "it is there already, and no folder");
    const std::string parent = ParentFolder(existing);
    if (parent == existing || parent == ".") throw EInOutError("Cannot make the folder", folder, "no folder above it");
    const std::size_t nameStart = parent.size() + (platform::IsSeparator(existing[parent.size()]) ? 1 : 0);
    missing.insert(missing.begin(), existing.substr(nameStart));
    existing = parent;
  }
  auto hold = std::make_shared<TTargetHold>();
  hold->existing = platform::OpenFolder(existing);
  for (const std::string& name : missing) hold->missing = JoinBelow(hold->missing, name);
  return hold;
}

std::size_t TResolveResult::MovedCount() const {
  std::size_t count = 0;
  for (const TMemberResult& member : members) count += member.outcome == TMemberResult::Outcome::Moved;
  return count;
}

std::size_t TResolveResult::SkippedCount() const { return members.size() - MovedCount(); }

std::uint64_t TResolveResult::MovedBytes() const {
  std::uint64_t bytes = 0;
  for (const TMemberResult& member : members)
    if (member.outcome == TMemberResult::Outcome::Moved) bytes += member.size;
  return bytes;
}

TResolveResult Resolve(const TResolvePlan& plan, const TResolveTarget& target, const TResolveContext& context,
                       TJournalWriter& journal, SearchObserver* observer, const std::atomic<bool>& stop) {
  SearchObserver silent;
  SearchObserver& watcher = observer ? *observer : silent;
  // The phase first, so that no count of a search is shown with the status.
  watcher.Progress(SearchProgress{SearchPhase::Resolving, 0, 0, 0, 0});
  watcher.Status("Moving duplicates to " + (target.trash ? std::string(platform::kTrashName) : target.folder) + " ...");
  TResolveResult result;
  Resolver(target, context, journal, watcher, stop, result).Run(plan);
  watcher.Pair("", "");
  return result;
}

std::string CurrentDigest(const std::string& path) {
  try {
    const platform::FileContents contents = platform::ReadWholeFile(path);
    return DigestText(DigestOf(std::string_view(contents.data.get(), contents.size)));
  } catch (const EInOutError&) {
    return {};
  }
}

bool IdenticalFiles(const std::string& a, const std::string& b) {
  try {
    const platform::FileContents first = platform::ReadWholeFile(a);
    const platform::FileContents second = platform::ReadWholeFile(b);
    return first.size == second.size && std::memcmp(first.data.get(), second.data.get(), first.size) == 0;
  } catch (const EInOutError&) {
    return false;
  }
}

}  // namespace pchdupes
