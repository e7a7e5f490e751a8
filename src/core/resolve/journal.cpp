#include "resolve/journal.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "find/errors.h"
#include "find/walk.h"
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

}  // namespace

std::string UtcTimestamp() { return Stamp("%Y-%m-%dT%H:%M:%SZ"); }

std::string ContentHash(std::string_view bytes) { return DigestText(DigestOf(bytes)); }

TJournalWriter TJournalWriter::Create(const std::string& path, const TJournalHeader& header) {
  std::string line = "{";
  AppendJsonString(line, kJournalMark);
  line += ": " + std::to_string(kJournalVersion);
  AppendField(line, "action", header.trash ? "trash" : "move-to");
  if (!header.trash) AppendPath(line, "folder", header.folder);
  AppendPath(line, "root", header.root);
  line += ", \"sections\": [";
  for (std::size_t i = 0; i < header.sections.size(); ++i) {
    if (i > 0) line += ", ";
    AppendJsonString(line, header.sections[i]);
  }
  line += "]";
  if (!header.report.empty()) AppendPath(line, "report", header.report);
  AppendField(line, "started", header.started);
  line += "}\n";
  TJournalWriter writer(platform::DurableLog::CreateNew(path));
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
    lines += "{\"n\": " + std::to_string(move.number) + ", \"op\": \"move\"";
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
    lines += "}\n";
  }
  if (!lines.empty()) log_.Append(lines);
}

void TJournalWriter::Record(const std::vector<Outcome>& outcomes) {
  std::string lines;
  for (const Outcome& outcome : outcomes) {
    lines += "{\"n\": " + std::to_string(outcome.number);
    if (outcome.moved) {
      lines += ", \"op\": \"moved\"";
      AppendPath(lines, "to", outcome.to);
      if (!outcome.trashInfo.empty()) AppendPath(lines, "trash_info", outcome.trashInfo);
    } else {
      lines += ", \"op\": \"not-moved\"";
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

TJournalContents ReadJournal(const std::string& path) {
  // Through the platform unit, which takes every name (a stream would read
  // one in the ANSI code page on Windows) and never waits on a FIFO.
  const platform::FileContents text = platform::ReadWholeFile(path);
  std::string_view rest(text.data.get(), text.size);
  TJournalContents contents;
  std::string_view line;
  std::size_t lineNumber = 0;
  std::vector<std::size_t> indexOf;  // entry index by number
  bool headerDamaged = false;
  auto entryFor = [&](std::uint64_t number) -> TJournalEntry* {
    return number < indexOf.size() && indexOf[number] != 0 ? &contents.entries[indexOf[number] - 1] : nullptr;
  };
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    ++lineNumber;
    if (line.empty()) continue;
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (lineNumber == 1 && object.is_object() && object.contains(kJournalMark)) {
      if (object[kJournalMark] != kJournalVersion)
        throw std::invalid_argument(path + " is a journal of another version of pchdupes");
      TJournalHeader& header = contents.header;
      header.trash = StringOr(object, "action") == "trash";
      header.folder = ReadJsonPath(object, "folder").value_or("");
      header.root = ReadJsonPath(object, "root").value_or("");
      if (const auto sections = object.find("sections"); sections != object.end() && sections->is_array())
        for (const auto& word : *sections)
          if (word.is_string()) header.sections.push_back(word.get<std::string>());
      header.report = ReadJsonPath(object, "report").value_or("");
      header.started = StringOr(object, "started");
      continue;
    }
    // A damaged first line loses only the header: the move lines after it
    // still say what went where.
    if (lineNumber == 1) headerDamaged = true;
    const std::uint64_t number = object.is_object() ? NumberOr(object, "n") : 0;
    const std::string op = object.is_object() ? StringOr(object, "op") : "";
    if (number == 0 || op.empty()) {
      if (!headerDamaged || lineNumber != 1)
        contents.problems.push_back("line " + std::to_string(lineNumber) + " cannot be read");
      continue;
    }
    if (op == "move") {
      TJournalEntry entry;
      TJournalMove& move = entry.move;
      move.number = number;
      const std::optional<std::string> from = ReadJsonPath(object, "from");
      move.trash = object.value("trash", false);
      const std::optional<std::string> to = ReadJsonPath(object, "to");
      if (!from || (!move.trash && !to) || entryFor(number) != nullptr) {
        contents.problems.push_back("line " + std::to_string(lineNumber) + " cannot be read");
        continue;
      }
      move.from = *from;
      move.to = to.value_or("");
      move.kind = StringOr(object, "kind") == "link" ? platform::EntryKind::Link : platform::EntryKind::File;
      move.size = NumberOr(object, "size");
      move.contentHash = StringOr(object, "xxh128");
      move.linkTarget = ReadJsonPath(object, "link").value_or("");
      move.device = NumberOr(object, "device");
      move.inode = NumberOr(object, "inode");
      move.time = StringOr(object, "time");
      if (indexOf.size() <= number) indexOf.resize(number + 1, 0);
      contents.entries.push_back(std::move(entry));
      indexOf[number] = contents.entries.size();
      continue;
    }
    TJournalEntry* entry = entryFor(number);
    if (entry == nullptr) {
      contents.problems.push_back("line " + std::to_string(lineNumber) + " names a move the journal does not have");
      continue;
    }
    if (op == "moved") {
      entry->state = TJournalEntry::State::Moved;
      if (std::optional<std::string> to = ReadJsonPath(object, "to")) entry->move.to = std::move(*to);
      entry->trashInfo = ReadJsonPath(object, "trash_info").value_or("");
    } else if (op == "not-moved") {
      entry->state = TJournalEntry::State::NotMoved;
    } else if (op == "undone") {
      entry->state = TJournalEntry::State::Undone;
    } else {
      contents.problems.push_back("line " + std::to_string(lineNumber) + " cannot be read");
    }
  }
  if (lineNumber == 0) throw std::invalid_argument(path + " is empty: not a pchdupes journal");
  if (headerDamaged) {
    if (contents.entries.empty()) throw std::invalid_argument(path + " is not a pchdupes journal");
    contents.problems.insert(contents.problems.begin(),
                             "its first line, the journal's header, is damaged; what its move lines describe is "
                             "put back all the same");
  }
  return contents;
}

std::string NewJournalPath(const std::string& folder, const std::string& reportPath) {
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
  const std::string base = stem + "journal-" + Stamp("%Y%m%d-%H%M%S");
  std::string path = base + ".jsonl";
  for (int n = 2; platform::LinkStatus(path).exists; ++n) path = base + "-" + std::to_string(n) + ".jsonl";
  return path;
}

}  // namespace pchdupes
