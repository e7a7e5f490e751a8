// Reading a journal back: each line is checked before an undo acts on it. A
// number the file gives sizes nothing and a path with a NUL names nothing:
// such a line is a problem, by its line number, and the rest still reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>

#include "child_process.h"
#include "report/json_text.h"
#include "resolve/journal.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using namespace std::string_literals;
using testing::ReadFile;
using testing::TempDir;

// Header with root "/r"; every case also checks the root, to show the header still reads when
// later lines fail.
const std::string kHeader =
    R"({"pchdupes_journal": 1, "action": "move-to", "folder": "/t", "root": "/r", "sections": ["poly-module-dump"],)"
    R"( "started": "2026-12-16T06:15:00Z"})";

// A move line as a resolve writes it, with `fields` in place of its own
// (a null one left out).
std::string Move(const nlohmann::json& fields = nlohmann::json::object()) {
  // A move with every field filled in; update overwrites or adds the given keys, e.g. {"n", 3}
  // replaces the number.
  nlohmann::json line = {{"n", 1},         {"op", "move"},   {"from", "/r/a.pch"}, {"to", "/t/a.pch"},
                         {"trash", false}, {"kind", "file"}, {"size", 3},          {"xxh128", "00"},
                         {"device", 1},    {"inode", 2},     {"time", "2026-12-16T06:15:00Z"}};
  line.update(fields);
  // A null in fields was first written in by update and is then erased, so {"to", nullptr} gives a
  // move with no "to" at all.
  for (const auto& [key, value] : fields.items())
    if (value.is_null()) line.erase(key);
  return line.dump();
}

// Each entry as "number state from -> to [trash info]".
std::vector<std::string> Summary(const TJournalContents& contents) {
  std::vector<std::string> entries;
  for (const TJournalEntry& entry : contents.entries) {
    // The names are indexed by the numeric value of the entry's state.
    static constexpr const char* kStates[] = {"intended", "moved", "not-moved", "undone"};
    std::string text = std::to_string(entry.move.number) + " " + kStates[static_cast<int>(entry.state)] + " " +
                       entry.move.from + " -> " + entry.move.to;
    // A link also shows the target it points to.
    if (entry.move.kind == platform::EntryKind::Link) text += " link " + entry.move.linkTarget;
    // Trash info appears only when the entry has some.
    if (!entry.trashInfo.empty()) text += " [" + entry.trashInfo + "]";
    entries.push_back(std::move(text));
  }
  return entries;
}

TEST(JournalReader, HostileLinesAreProblemsAndTheRestReads) {
  // The s literal keeps the embedded NUL and what follows it; a plain literal would end the string
  // at the NUL.
  const std::string nulPath = "/r/victim.pch\0/../a.pch"s;
  // Marks move 1 as done at the same "to".
  const std::string moved = R"({"n": 1, "op": "moved", "to": "/t/a.pch"})";
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // after the header
    std::vector<std::string> entries;
    std::vector<std::string> problems;
  };
  // A line that cannot be read leaves the moves before it as they were: a bad "moved" leaves its
  // move intended, a repeated number keeps the first line's move, and "op": "flown" is unreadable,
  // so the later "moved" for n 2 names a move that never existed.
  const std::vector<Case> cases = {
      {"a journal as a resolve writes it", {Move(), moved}, {"1 moved /r/a.pch -> /t/a.pch"}, {}},
      // Sized by its number, the index of moves wraps to nothing for the
      // first and takes 800 MB for the second.
      {"a move number of 2^64 - 1",
       {Move({{"n", 18446744073709551615u}})},
       {},
       {"line 2 cannot be read: its move number 18446744073709551615 is beyond the lines read"}},
      {"a move number of 10^8",
       {Move({{"n", 100000000}})},
       {},
       {"line 2 cannot be read: its move number 100000000 is beyond the lines read"}},
      {"huge numbers on the lines after a move",
       {Move(), R"({"n": 18446744073709551615, "op": "moved", "to": "/t/a.pch"})",
        R"({"n": 100000000, "op": "undone", "time": "2026-12-16T06:15:00Z"})"},
       {"1 intended /r/a.pch -> /t/a.pch"},
       {"line 3 cannot be read: its move number 18446744073709551615 is beyond the lines read",
        "line 4 cannot be read: its move number 100000000 is beyond the lines read"}},
      {"a move number beyond its own line", {Move({{"n", 3}})}, {},
       {"line 2 cannot be read: its move number 3 is beyond the lines read"}},
      {"numbers that number no move",
       {Move({{"n", 0}}), Move({{"n", -1}}), Move({{"n", 1.5}}), Move({{"n", "1"}}),
        R"({"n": 18446744073709551616, "op": "move", "from": "/r/a.pch", "to": "/t/a.pch"})"},
       {},
       {"line 2 cannot be read", "line 3 cannot be read", "line 4 cannot be read", "line 5 cannot be read",
        "line 6 cannot be read"}},
      {"a move number twice",
       {Move(), Move({{"from", "/r/b.pch"}}), moved},
       {"1 moved /r/a.pch -> /t/a.pch"},
       {"line 3 cannot be read: move 1 is on line 2 already"}},
      {"a NUL in the paths of a move",
       {Move({{"from", nulPath}}), Move({{"from", "/r/victim.pch"}, {"from_base64", Base64Encode(nulPath)}}),
        Move({{"to", "/t/a.pch\0/x"s}}), Move({{"kind", "link"}, {"link", "../a.pch\0x"s}}),
        Move({{"trash", true}, {"to", nulPath}})},
       {},
       {"line 2 cannot be read: its \"from\" holds a NUL byte, which no file name can hold",
        "line 3 cannot be read: its \"from\" holds a NUL byte, which no file name can hold",
        "line 4 cannot be read: its \"to\" holds a NUL byte, which no file name can hold",
        "line 5 cannot be read: its \"link\" holds a NUL byte, which no file name can hold",
        "line 6 cannot be read: its \"to\" holds a NUL byte, which no file name can hold"}},
      // The move stays as intended, to be looked for where it was going.
      {"a NUL in where a move went",
       {Move({{"trash", true}, {"to", nullptr}}),
        R"({"n": 1, "op": "moved", "to": "/trash/a.pch\u0000/x", "trash_info": "/trash/info/a.trashinfo"})",
        R"({"n": 1, "op": "moved", "to": "/trash/a.pch", "trash_info": "/trash/info/a\u0000.trashinfo"})",
        R"({"n": 1, "op": "moved", "to": "/trash/a.pch", "trash_info_base64": ")" + Base64Encode("/trash/\0"s) +
            R"("})"},
       {"1 intended /r/a.pch -> "},
       {"line 3 cannot be read: its \"to\" holds a NUL byte, which no file name can hold",
        "line 4 cannot be read: its \"trash_info\" holds a NUL byte, which no file name can hold",
        "line 5 cannot be read: its \"trash_info\" holds a NUL byte, which no file name can hold"}},
      {"lines that are no objects",
       {"[1, 2]", R"("move")", "42", "null", "{}", R"({"n": 1, "op": "move", "from": )"},
       {},
       {"line 2 cannot be read", "line 3 cannot be read", "line 4 cannot be read", "line 5 cannot be read",
        "line 6 cannot be read", "line 7 cannot be read"}},
      {"fields of the wrong type",
       {Move({{"trash", "yes"}}), Move({{"from", 5}}), Move(), R"({"n": 1, "op": "flown"})",
        R"({"n": 2, "op": "moved", "to": "/t/b.pch"})"},
       {"1 intended /r/a.pch -> /t/a.pch"},
       {"line 2 cannot be read: its \"trash\" is neither true nor false",
        "line 3 cannot be read: its \"from\" is not a path", "line 5 cannot be read",
        "line 6 names a move the journal does not have"}},
  };
  // One folder for every case; each case overwrites journal.jsonl.
  TempDir folder;
  for (const Case& c : cases) {
    std::string text = kHeader + "\n";
    for (const std::string& line : c.lines) text += line + "\n";
    const std::string path = folder.Write("journal.jsonl", text);
    // Any exception fails the case, since bad lines must become problems rather than stop the
    // read.
    try {
      const TJournalContents contents = ReadJournal(path);
      EXPECT_EQ(Summary(contents), c.entries) << c.what;
      EXPECT_EQ(contents.problems, c.problems) << c.what;
      EXPECT_EQ(contents.header.root, "/r") << c.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

// A header is the resolve's own word on what it did; one with a path that
// can name nothing is no journal to act on.
TEST(JournalReader, AHeaderWithANulInAPathIsRefused) {
  // A NUL in a header field, whether written plainly or through its _base64 form, makes
  // ReadJournal throw invalid_argument naming that field.
  TempDir folder;
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"root", "/r\0/x"s}, {"folder", "/t\0"s}, {"report", "/reports/r\0.json"s},
           {"root_base64", Base64Encode("/r\0/x"s)}}) {
    nlohmann::json header = nlohmann::json::parse(kHeader);
    header[key] = value;
    const std::string path = folder.Write("journal.jsonl", header.dump() + "\n" + Move() + "\n");
    // Strips "_base64" so "root_base64" is reported as "root"; for other keys find gives npos and
    // substr keeps the whole key.
    const std::string field = key.substr(0, key.find("_base64"));
    try {
      ReadJournal(path);
      // Reaching here means a header that should be refused was read.
      ADD_FAILURE() << key << ": read";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), path + ": its first line, the journal's header, is refused: its \"" + field +
                                           "\" holds a NUL byte, which no file name can hold");
    }
  }
}

// What the reader refuses, undo leaves alone: the journal of a real resolve,
// with a line that would move the file back to another place (the name up
// to its NUL) and one with a number that would size the index of moves.
TEST(JournalReader, AnUndoPutsBackOnlyWhatTheJournalCanSay) {
  // One sound written twice makes a.pch and b.pch duplicates; the program's own search and a
  // resolve with --move-to then move b.pch into target.
  const std::string sound = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");
  TempDir tree, reports, target;
  tree.Write("a.pch", sound);
  tree.Write("b.pch", sound);
  const std::string json = reports / "report.json", journal = reports / "journal.jsonl";
  const testing::ChildResult search = testing::RunPchdupes({"-q", "-o", reports.str(), "--json", json, tree.str()});
  ASSERT_EQ(search.exitCode, 0) << testing::Describe(search);
  const testing::ChildResult resolve =
      testing::RunPchdupes({"resolve", "-q", "--move-to", target.str(), "--journal", journal, json});
  ASSERT_EQ(resolve.exitCode, 0) << testing::Describe(resolve);
  ASSERT_TRUE(testing::Exists(target / "b.pch"));

  const std::string written = ReadFile(journal);
  std::size_t lines = 0;
  nlohmann::json elsewhere;
  // Counts every newline-ended line, header included, and keeps the last "move" object, so the two
  // lines appended below are lines + 1 and lines + 2.
  for (std::size_t at = 0, end; (end = written.find('\n', at)) != std::string::npos; at = end + 1, ++lines)
    if (const auto object = nlohmann::json::parse(written.substr(at, end - at)); object.value("op", "") == "move")
      elsewhere = object;
  ASSERT_FALSE(elsewhere.is_null()) << written;
  // Move 2 with a "from" that, read up to its NUL, would put b.pch back as planted.pch.
  elsewhere["n"] = 2;
  elsewhere["from"] = (tree / "planted.pch") + "\0/../b.pch"s;
  // Keeps a valid "from", so only its huge number can be refused.
  nlohmann::json huge = elsewhere;
  huge["n"] = 18446744073709551615u;
  huge["from"] = tree / "b.pch";
  reports.Write("journal.jsonl", written + elsewhere.dump() + "\n" + huge.dump() + "\n");
  const std::string nulLine = std::to_string(lines + 1), hugeLine = std::to_string(lines + 2);

  const testing::ChildResult undo = testing::RunPchdupes({"undo", "-q", journal});
  // Exit code 1 because the journal had problems, while the move that reads is still undone.
  EXPECT_EQ(undo.exitCode, 1) << testing::Describe(undo);
  EXPECT_NE(undo.err.find("line " + nulLine + " cannot be read: its \"from\" holds a NUL byte"), std::string::npos)
      << undo.err;
  EXPECT_NE(undo.err.find("line " + hugeLine + " cannot be read: its move number 18446744073709551615"),
            std::string::npos)
      << undo.err;
  // The real move is put back with its content, nothing lands at planted.pch, and the target no
  // longer holds b.pch.
  EXPECT_EQ(ReadFile(tree / "b.pch"), sound);
  EXPECT_FALSE(testing::Exists(tree / "planted.pch"));
  EXPECT_FALSE(testing::Exists(target / "b.pch"));
}

}  // namespace
}  // namespace pchdupes
