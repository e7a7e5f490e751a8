#include "resolve/resolve.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "find/errors.h"
#include "find/walk.h"
#include "read/patch.h"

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

// `kind` is what the entry was just seen to be.
Reread ReadAgain(const std::string& path, platform::EntryKind kind, TSectionSet sections) {
  Reread read;
  try {
    const platform::FileContents contents = platform::ReadWholeFile(path, kind);
    const std::string_view bytes(contents.data.get(), contents.size);
    read.hash = ContentHash(bytes);
    read.size = contents.size;
    read.patch = TPatch::FromText(path, bytes);
    read.patch->Filter = sections;
  } catch (const EAbort&) {
    read.error = "it is no longer read as a patch (its header's first line begins with \"Info\")";
  } catch (const EInOutError& e) {
    read.error = e.what();
  }
  return read;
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
    platform::FileStatus status;        // of the member when checked
    std::string keeper;
    platform::FileStatus keeperStatus;  // of the kept patch when checked
  };

  // A member after its checks: its result, and the move when it passed.
  struct Checked {
    TMemberResult result;
    std::optional<Pending> move;
  };

  struct Keeper {
    const TPlanMember* member = nullptr;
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

  // The checks read files and nothing else, so the parts of a batch are
  // checked on every core at once.
  std::vector<Checked> CheckPart(const Part& part) const;
  Keeper ChooseKeeper(const TPlanGroup& group, std::string& whyNone) const;
  // `similar`: the member is in a group of similar patches.
  Checked Check(const TPlanMember& member, const Keeper& keeper, bool similar) const;
  void CheckAndMove(const std::vector<Part>& parts);
  void Flush();
  void Fail(const std::string& what);
  void Tick(const std::string& member);

  const TResolveTarget& target_;
  const TResolveContext& context_;
  TJournalWriter& journal_;
  SearchObserver& observer_;
  const std::atomic<bool>& stop_;
  TResolveResult& result_;

  std::map<Identity, Need> needed_;
  // The folders of the target made so far.
  std::set<std::string> made_;
  std::vector<Pending> pending_;
  std::uint64_t nextNumber_ = 1;
  SearchProgress progress_{SearchPhase::Resolving, 0, 0, 0, 0};
  Clock::time_point lastShown_ = Clock::now() - kPairRefresh;
};

Resolver::Keeper Resolver::ChooseKeeper(const TPlanGroup& group, std::string& whyNone) const {
  for (const TPlanMember& member : group.members) {
    if (!member.keep) continue;
    Keeper keeper;
    keeper.status = platform::LinkStatus(member.path);
    if (!keeper.status.exists) {
      whyNone = "the kept patch " + member.path + " is no longer there";
      continue;
    }
    if (keeper.status.kind != member.status.kind) {
      whyNone = "the kept patch " + member.path + " is now " + std::string(KindName(keeper.status.kind));
      continue;
    }
    keeper.read = ReadAgain(member.path, keeper.status.kind, context_.sections);
    if (!keeper.read.patch) {
      whyNone = "the kept patch " + member.path + " cannot be compared: " + keeper.read.error;
      continue;
    }
    // Had the search seen these sections, the group would have been one
    // that matches on nothing, which is not acted on unless asked.
    // (Variants are no such sameness: one of them may lack every section.)
    if (!group.allComparedMissing && !group.similar && LacksEverySlot(*keeper.read.patch, context_.sections)) {
      whyNone = "the kept patch " + member.path + " now has none of the compared sections";
      continue;
    }
    keeper.member = &member;
    return keeper;
  }
  if (whyNone.empty()) whyNone = "its group has no patch to keep";
  return Keeper{};
}

std::vector<Resolver::Checked> Resolver::CheckPart(const Part& part) const {
  std::vector<Checked> checked;
  std::string whyNone;
  const Keeper keeper = ChooseKeeper(*part.group, whyNone);
  std::size_t mover = 0;
  for (const TPlanMember& member : part.group->members) {
    if (member.keep) continue;
    const std::size_t index = mover++;
    if (index < part.begin || index >= part.end) continue;
    if (keeper.member != nullptr) {
      checked.push_back(Check(member, keeper, part.group->similar));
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

Resolver::Checked Resolver::Check(const TPlanMember& member, const Keeper& keeper, bool similar) const {
  const std::string& path = member.path;
  Checked checked;
  checked.result.path = path;
  checked.result.size = member.status.size;
  auto skip = [&](std::string reason) {
    checked.result.reason = std::move(reason);
    return std::move(checked);
  };
  const platform::FileStatus status = platform::LinkStatus(path);
  if (!status.exists) return skip("it is no longer there");
  checked.result.size = status.size;
  if (status.kind != member.status.kind)
    return skip("it is now " + std::string(KindName(status.kind)) + ", not " + std::string(KindName(member.status.kind)));
  if (const auto need = needed_.find({status.device, status.inode}); need != needed_.end()) {
    return skip(need->second.itself ? "it is the kept patch " + need->second.keeper + " under another name (a hard link)"
                                    : "the kept link " + need->second.keeper + " leads to it");
  }

  const Reread read = ReadAgain(path, status.kind, context_.sections);
  if (!read.patch) return skip("it cannot be compared: " + read.error);
  if (similar) {
    if (member.readDigest.empty() || read.hash != member.readDigest)
      return skip("it has changed since the search read it");
  } else if (!keeper.read.patch->SameAs(read.patch.get())) {
    return skip("it is no longer a duplicate of " + keeper.member->path + " on the chosen sections");
  }

  TJournalMove move;
  move.from = path;
  move.trash = target_.trash;
  move.kind = status.kind == platform::EntryKind::Link ? platform::EntryKind::Link : platform::EntryKind::File;
  move.size = status.size;
  move.contentHash = read.hash;
  if (move.kind == platform::EntryKind::Link) {
    try {
      move.linkTarget = platform::ReadLink(path);
    } catch (const EInOutError& e) {
      return skip(e.what());
    }
  }
  move.device = status.device;
  move.inode = status.inode;
  if (!target_.trash) {
    // Taken apart as names, so that no ".." leads out of the target folder.
    const std::string root = AbsoluteNormalPath(context_.root, "/");
    const std::string normal = AbsoluteNormalPath(path, "/");
    if (normal.size() <= root.size() || !IsUnderFolder(normal, root))
      return skip("it is not below the root " + context_.root);
    const std::size_t rootEnd = root.back() == platform::kSeparator ? root.size() : root.size() + 1;
    // Whether the place is free, the move itself finds out: it never replaces.
    move.to = JoinPath(target_.folder, std::string_view(normal).substr(rootEnd));
  }
  checked.move = Pending{0, std::move(move), status, keeper.member->path, keeper.status};
  return checked;
}

void Resolver::CheckAndMove(const std::vector<Part>& parts) {
  std::vector<std::vector<Checked>> checked(parts.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t p; !stop_.load(std::memory_order_relaxed) && (p = next.fetch_add(1)) < parts.size();)
      checked[p] = CheckPart(parts[p]);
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
  for (const Pending& pending : pending_) {
    TMemberResult& member = result_.members[pending.result];
    TJournalWriter::Outcome outcome{pending.move.number, false, {}, {}, {}};
    if (keeperLookedAt == nullptr || *keeperLookedAt != pending.keeper) {
      keeperLookedAt = &pending.keeper;
      keeperUnchanged = platform::LinkStatus(pending.keeper).Unchanged(pending.keeperStatus);
    }
    // The last look, right before the move.
    const platform::FileStatus now = platform::LinkStatus(pending.move.from);
    if (!now.Unchanged(pending.status)) {
      outcome.reason = "it changed after it was checked";
    } else if (!keeperUnchanged) {
      outcome.reason = "the kept patch " + pending.keeper + " changed after it was checked";
    } else {
      try {
        if (target_.trash) {
          const platform::TrashedEntry trashed = platform::MoveToTrash(pending.move.from, now);
          outcome.moved = true;
          outcome.to = trashed.path;
          outcome.trashInfo = trashed.infoPath;
        } else {
          const std::string folder = ParentFolder(pending.move.to);
          if (!made_.contains(folder)) {
            platform::MakeDirectories(folder);
            made_.insert(folder);
          }
          outcome.moved = platform::MoveEntry(pending.move.from, pending.move.to);
          if (outcome.moved)
            outcome.to = pending.move.to;
          else
            outcome.reason = pending.move.to + " already exists";
        }
      } catch (const std::exception& e) {
        outcome.reason = e.what();
      }
    }
    if (outcome.moved) {
      member.outcome = TMemberResult::Outcome::Moved;
      member.destination = outcome.to.empty() ? std::string(platform::kTrashName) : outcome.to;
    } else {
      member.reason = outcome.reason;
    }
    outcomes.push_back(std::move(outcome));
  }
  pending_.clear();
  try {
    journal_.Record(outcomes);
  } catch (const EInOutError& e) {
    // The moves are in the journal already, so undo finds them; but a
    // journal that cannot be written takes no more.
    result_.failure = std::string(e.what()) + "; nothing more was moved";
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
    for (const TPlanMember& member : group.members) {
      if (!member.keep) continue;
      const std::vector<Identity> entries = KeptEntries(member.path);
      for (std::size_t e = 0; e < entries.size(); ++e) needed_.try_emplace(entries[e], Need{member.path, e == 0});
    }
  for (const TPlanGroup& group : plan.groups)
    progress_.total += static_cast<std::size_t>(
        std::count_if(group.members.begin(), group.members.end(), [](const TPlanMember& m) { return !m.keep; }));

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
      if (stopped()) return;
    }
  }
  if (!batch.empty()) CheckAndMove(batch);
}

}  // namespace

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
