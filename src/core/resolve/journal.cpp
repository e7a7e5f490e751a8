#include "resolve/journal.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>

#include "base/digest.h"
#include "base/errors.h"
#include "base/paths.h"
#include "read/patch.h"
#include "report/json_text.h"

namespace pchdupes {

namespace {

constexpr std::string_view kJournalMark = "pchdupes_journal";

std::string_view KindWord(platform::EntryKind kind) { return kind == platform::EntryKind::Link ? "link" : "file"; }

void AppendField(std::string& line, std::string_view key, std::string_view value) {
  line += ", ";
  AppendJsonString(line, key);
  line += ": ";
  AppendJsonString(line, value);
}

void AppendNumber(std::string& line, std::string_view key, std::uint64_t value) {
  line += ", ";
  AppendJsonString(line, key);
  line += ": " + std::to_string(value);
}

void AppendPath(std::string& line, std::string_view key, std::string_view path) {
  line += ", ";
  AppendJsonPathField(line, key, path);
}

std::string Stamp(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime's buffer is shared; the resolve is the only caller at a time.
  if (const std::tm* shared = std::gmtime(&now)) utc = *shared;
  char text[32];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

std::string StringOr(const nlohmann::json& object, const char* key, std::string fallback = {}) {
  const auto field = object.find(key);
  return field != object.end() && field->is_string() ? field->get<std::string>() : fallback;
}

std::uint64_t NumberOr(const nlohmann::json& object, const char* key) {
  const auto field = object.find(key);
  return field != object.end() && field->is_number_unsigned() ? field->get<std::uint64_t>() : 0;
}

// A path field of a journal line: nothing when the line has none. One that
// is there but is no path (not of the form the writer gives it, or holding
// a NUL, where every system call would cut the name short and so reach
// another file) comes back as nothing too, and `bad` says why, unless it
// says something already.
std::optional<std::string> PathField(const nlohmann::json& object, const std::string& key, std::string& bad) {
  if (!object.contains(key) && !object.contains(key + "_base64")) return std::nullopt;
  std::optional<std::string> path = ReadJsonPath(object, key);
  std::string why;
  if (!path)
    why = "its \"" + key + "\" is not a path";
  else if (HoldsNul(*path))
    why = "its \"" + key + "\" holds a NUL byte, which no file name can hold";
  if (why.empty()) return path;
  if (bad.empty()) bad = std::move(why);
  return std::nullopt;
}

}  // namespace

std::string UtcTimestamp() { return Stamp("%Y-%m-%dT%H:%M:%SZ"); }

TJournalWriter TJournalWriter::Create(const std::string& path, const TJournalHeader& header) {
  std::string line = "{";
  AppendJsonString(line, kJournalMark);
  line += ": " + std::to_string(kJournalVersion);
  AppendField(line, "action", header.import ? "import" : header.trash ? "trash" : "move-to");
  if (!header.trash) AppendPath(line, "folder", header.folder);
  AppendPath(line, "root", header.root);
  if (header.import) AppendPath(line, "pack", header.pack);
  line += ", \"sections\": [";
  for (std::size_t i = 0; i < header.sections.size(); ++i) {
    if (i > 0) line += ", ";
    AppendJsonString(line, header.sections[i]);
  }
  line += "]";
  if (!header.report.empty()) AppendPath(line, "report", header.report);
  AppendField(line, "started", header.started);
  line += "}\n";
  TJournalWriter writer(platform::DurableLog::CreateNew(path), header.import);
  try {
    writer.log_.Append(line);
  } catch (...) {
    // A journal without its first line is no journal: leave none.
    platform::RemoveFile(path);
    throw;
  }
  return writer;
}

TJournalWriter TJournalWriter::Reopen(const std::string& path) {
  return TJournalWriter(platform::DurableLog::OpenToAppend(path));
}

void TJournalWriter::Intend(const std::vector<TJournalMove>& moves) {
  std::string lines;
  for (const TJournalMove& move : moves) {
    lines += "{\"n\": " + std::to_string(move.number) + (move.copy ? ", \"op\": \"copy\"" : ", \"op\": \"move\"");
    AppendPath(lines, "from", move.from);
    if (!move.trash) AppendPath(lines, "to", move.to);
    lines += std::string(", \"trash\": ") + (move.trash ? "true" : "false");
    AppendField(lines, "kind", KindWord(move.kind));
    AppendNumber(lines, "size", move.size);
    AppendField(lines, "xxh128", move.contentHash);
    if (move.kind == platform::EntryKind::Link) AppendPath(lines, "link", move.linkTarget);
    AppendNumber(lines, "device", move.device);
    AppendNumber(lines, "inode", move.inode);
    AppendField(lines, "time", move.time);
    if (!move.part.empty()) AppendPath(lines, "part", move.part);
    lines += "}\n";
  }
  if (!lines.empty()) log_.Append(lines);
}

void TJournalWriter::Record(const std::vector<Outcome>& outcomes) {
  std::string lines;
  for (const Outcome& outcome : outcomes) {
    lines += "{\"n\": " + std::to_string(outcome.number);
    if (outcome.moved) {
      lines += copies_ ? ", \"op\": \"copied\"" : ", \"op\": \"moved\"";
      AppendPath(lines, "to", outcome.to);
      if (!outcome.trashInfo.empty()) AppendPath(lines, "trash_info", outcome.trashInfo);
    } else {
      lines += copies_ ? ", \"op\": \"not-copied\"" : ", \"op\": \"not-moved\"";
      AppendField(lines, "reason", Utf8ForDisplay(outcome.reason));
    }
    lines += "}\n";
  }
  // Not waited for: an undo needs only the lines before the moves, and
  // finds out from the files themselves what came of each.
  if (!lines.empty()) log_.Append(lines, false);
}

void TJournalWriter::Undone(const std::vector<std::uint64_t>& numbers) {
  const std::string time = UtcTimestamp();
  std::string lines;
  for (std::uint64_t number : numbers)
    lines += "{\"n\": " + std::to_string(number) + ", \"op\": \"undone\", \"time\": \"" + time + "\"}\n";
  if (!lines.empty()) log_.Append(lines, false);
}

void TJournalWriter::Folders(const std::vector<std::string>& made, const std::vector<std::string>& removed) {
  std::string lines;
  for (const std::string& folder : made) {
    lines += "{\"op\": \"made-folder\"";
    AppendPath(lines, "path", folder);
    lines += "}\n";
  }
  for (const std::string& folder : removed) {
    lines += "{\"op\": \"removed-folder\"";
    AppendPath(lines, "path", folder);
    lines += "}\n";
  }
  // Not waited for: an undo makes the folders it needs and removes only
  // empty ones, so a lost line leaves at most an empty folder.
  if (!lines.empty()) log_.Append(lines, false);
}

std::string PartNameFor(std::string_view name) {
  constexpr std::string_view kSuffix = ".pchdupes-part";
  // A name has at most 255 bytes on the common file systems.
  if (name.size() + kSuffix.size() + 1 <= 255) return "." + std::string(name) + std::string(kSuffix);
  return ".pchdupes-" + DigestText(DigestOf(name)) + ".part";
}

namespace {

// Reading a journal back, one line at a time, in named steps. A line that
// cannot be used becomes a problem of the contents and is otherwise
// skipped; only a journal that is not one at all is refused.
class JournalReader {
public:
  explicit JournalReader(const std::string& path) : path_(path) {}

  void Line(std::string_view line) {
    ++lineNumber_;
    if (line.empty()) return;
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    std::string bad;  // what is wrong with a path of the line
    if (lineNumber_ == 1 && object.is_object() && object.contains(kJournalMark)) {
      Header(object, bad);
      return;
    }
    // A damaged first line loses only the header: the move lines after it
    // still say what went where.
    if (lineNumber_ == 1) headerDamaged_ = true;
    // The folders a resolve made or removed: lines of their own, no move's.
    if (const std::string folderOp = object.is_object() && !object.contains("n") ? StringOr(object, "op") : "";
        folderOp == "made-folder" || folderOp == "removed-folder") {
      FolderLine(folderOp, object, bad);
      return;
    }
    const std::uint64_t number = object.is_object() ? NumberOr(object, "n") : 0;
    const std::string op = object.is_object() ? StringOr(object, "op") : "";
    if (number == 0 || op.empty()) {
      if (!headerDamaged_ || lineNumber_ != 1) Problem("cannot be read");
      return;
    }
    // Each move has a line of its own, and its number counts the moves
    // from 1: no line can name a move beyond its own line number.
    if (number > static_cast<std::uint64_t>(lineNumber_)) {
      Problem("cannot be read: its move number " + std::to_string(number) + " is beyond the lines read");
      return;
    }
    if (op == "move" || op == "copy") {
      MoveLine(number, op == "copy", object, bad);
    } else {
      OutcomeLine(number, op, object, bad);
    }
  }

  TJournalContents Finish() {
    if (lineNumber_ == 0) throw std::invalid_argument(path_ + " is empty: not a pchdupes journal");
    contents_.headerDamaged = headerDamaged_;
    if (headerDamaged_) {
      if (contents_.entries.empty()) throw std::invalid_argument(path_ + " is not a pchdupes journal");
      contents_.problems.insert(contents_.problems.begin(),
                                "its first line, the journal's header, is damaged; what its move lines describe is "
                                "put back all the same");
    }
    return std::move(contents_);
  }

private:
  void Problem(const std::string& what) {
    contents_.problems.push_back("line " + std::to_string(lineNumber_) + " " + what);
  }

  void Header(const nlohmann::json& object, std::string& bad) {
    if (object[kJournalMark] != kJournalVersion)
      throw std::invalid_argument(path_ + " is a journal of another version of pchdupes");
    TJournalHeader& header = contents_.header;
    const std::string action = StringOr(object, "action");
    header.trash = action == "trash";
    header.import = action == "import";
    header.folder = PathField(object, "folder", bad).value_or("");
    header.root = PathField(object, "root", bad).value_or("");
    header.pack = PathField(object, "pack", bad).value_or("");
    if (const auto sections = object.find("sections"); sections != object.end() && sections->is_array())
      for (const auto& word : *sections)
        if (word.is_string()) header.sections.push_back(word.get<std::string>());
    header.report = PathField(object, "report", bad).value_or("");
    header.started = StringOr(object, "started");
    // A header that parses was written whole, so a path in it that
    // cannot name a file is no damage of a power loss: the journal is
    // not one a resolve wrote, and none of it is acted on.
    if (!bad.empty())
      throw std::invalid_argument(path_ + ": its first line, the journal's header, is refused: " + bad);
  }

  void FolderLine(const std::string& op, const nlohmann::json& object, std::string& bad) {
    const std::optional<std::string> folder = PathField(object, "path", bad);
    if (!folder || !bad.empty()) {
      Problem(bad.empty() ? "cannot be read" : "cannot be read: " + bad);
      return;
    }
    (op == "made-folder" ? contents_.madeFolders : contents_.removedFolders).push_back(*folder);
  }

  void MoveLine(std::uint64_t number, bool copy, const nlohmann::json& object, std::string& bad) {
    TJournalEntry entry;
    TJournalMove& move = entry.move;
    move.number = number;
    move.copy = copy;
    const std::optional<std::string> from = PathField(object, "from", bad);
    const auto trash = object.find("trash");
    if (trash != object.end() && !trash->is_boolean() && bad.empty()) bad = "its \"trash\" is neither true nor false";
    move.trash = !copy && trash != object.end() && *trash == true;
    const std::optional<std::string> to = PathField(object, "to", bad);
    const std::optional<std::string> link = PathField(object, "link", bad);
    const std::optional<std::string> part = PathField(object, "part", bad);
    if (!bad.empty()) {
      Problem("cannot be read: " + bad);
      return;
    }
    if (!from || (!move.trash && !to)) {
      Problem("cannot be read");
      return;
    }
    if (const auto before = seen_.find(number); before != seen_.end()) {
      Problem("cannot be read: move " + std::to_string(number) + " is on line " + std::to_string(before->second.line) +
              " already");
      return;
    }
    move.from = *from;
    move.to = to.value_or("");
    move.kind = StringOr(object, "kind") == "link" ? platform::EntryKind::Link : platform::EntryKind::File;
    move.size = NumberOr(object, "size");
    move.contentHash = StringOr(object, "xxh128");
    move.linkTarget = link.value_or("");
    move.device = NumberOr(object, "device");
    move.inode = NumberOr(object, "inode");
    move.time = StringOr(object, "time");
    move.part = part.value_or("");
    seen_.emplace(number, TSeen{contents_.entries.size(), lineNumber_});
    contents_.entries.push_back(std::move(entry));
  }

  // What came of a move: moved, not moved, or undone since.
  void OutcomeLine(std::uint64_t number, const std::string& op, const nlohmann::json& object, std::string& bad) {
    const auto found = seen_.find(number);
    if (found == seen_.end()) {
      Problem("names a move the journal does not have");
      return;
    }
    TJournalEntry& entry = contents_.entries[found->second.index];
    if (op == "moved" || op == "copied") {
      std::optional<std::string> to = PathField(object, "to", bad);
      std::string trashInfo = PathField(object, "trash_info", bad).value_or("");
      if (!bad.empty()) {
        // The move stays as intended: an undo looks for it as for one it
        // has no word on.
        Problem("cannot be read: " + bad);
        return;
      }
      entry.state = TJournalEntry::State::Moved;
      if (to) entry.move.to = std::move(*to);
      entry.trashInfo = std::move(trashInfo);
    } else if (op == "not-moved" || op == "not-copied") {
      entry.state = TJournalEntry::State::NotMoved;
    } else if (op == "undone") {
      entry.state = TJournalEntry::State::Undone;
    } else {
      Problem("cannot be read");
    }
  }

  const std::string& path_;
  TJournalContents contents_;
  std::size_t lineNumber_ = 0;
  // Entry index and line by move number. Keyed, never sized by a number:
  // the numbers are the file's word, and any of them can be 2^64 - 1.
  struct TSeen {
    std::size_t index;
    std::size_t line;
  };
  std::map<std::uint64_t, TSeen> seen_;
  bool headerDamaged_ = false;
};

}  // namespace

TJournalContents ReadJournal(const std::string& path) {
  // Through the platform unit, which takes every name (a stream would read
  // one in the ANSI code page on Windows) and never waits on a FIFO.
  const platform::FileContents text = platform::ReadWholeFile(path);
  std::string_view rest(text.data.get(), text.size);
  JournalReader reader(path);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    reader.Line(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return reader.Finish();
}

std::string NewJournalPath(const std::string& folder, const std::string& reportPath, std::string_view what) {
  std::string stem;
  if (!reportPath.empty()) {
    stem = reportPath;
    const std::size_t slash = stem.rfind(platform::kSeparator);
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) stem.resize(dot);
    stem += ".";
  } else {
    stem = JoinPath(folder.empty() ? "." : folder, "pchdupes-");
  }
  const std::string base = stem + std::string(what) + "-" + Stamp("%Y%m%d-%H%M%S");
  std::string path = base + ".jsonl";
  for (int n = 2; platform::LinkStatus(path).exists; ++n) path = base + "-" + std::to_string(n) + ".jsonl";
  return path;
}

}  // namespace pchdupes
