// The JSON report, read back with a JSON parser and checked against the
// text reports of the same run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <set>

#include "child_process.h"
#include "base/digest.h"
#include "platform/files.h"
#include "report/json_report.h"
#include "report/json_text.h"
#include "report/report.h"
#include "report/report_reader.h"
#include "test_tree.h"
#include "unprivileged.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::ReadLines;
using testing::TempDir;

// The groups as out.txt shows them in normal mode: each block is a patch
// followed by the rest of its group.
std::vector<std::vector<std::string>> BlocksOf(const std::vector<std::string>& textLines) {
  // Expects the text to open with an empty line, since each non-empty line is added to
  // blocks.back(), which needs a block to exist already.
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& line : textLines) {
    // An empty line starts the next block. Any other line joins the current block with an
    // eight-space indent removed, so "        /t/a.pch" becomes "/t/a.pch" and the members compare
    // equal to JSON paths.
    if (line.empty())
      blocks.emplace_back();
    else
      blocks.back().push_back(line.starts_with("        ") ? line.substr(8) : line);
  }
  return blocks;
}

// Takes the list by value and rewrites each path with ReportForm, the form the text reports write,
// so exact JSON paths can be compared line for line with dump.txt, errors.txt and out.txt.
std::vector<std::string> InReportForm(std::vector<std::string> paths) {
  for (std::string& path : paths) path = ReportForm(path);
  return paths;
}

TEST(JsonReport, AgreesWithTheTextReports) {
  // tree holds the patches searched; reports receives the text reports and, in the first run, the
  // JSON file.
  TempDir tree, reports;
  // Every name gets this same content, so all of them fall into one duplicate group.
  const std::string sound = testing::PatchText("1 3 0 0 \n", "0 1 \n", "1 3 4 64 \n");
#ifdef _WIN32
  // Names on Windows hold no line feeds, quotes or backslashes, and are
  // always UTF-8 here; the backslashes of its paths need escaping in JSON.
  const std::vector<std::string> names = {"b.pch", "A.pch", "Bank/c.pch", "it's.pch", "[1] 100%.pch", "café.pch"};
#else
  // Two names the text reports show alike: a control character, and its
  // escape written out.
  const std::vector<std::string> names = {"b.pch",        "A.pch",        "Bank/c.pch",   "new\nline.pch",
                                          "quote\"back\\slash.pch", "caf\xe9.pch", "ctrl\x01.pch", "ctrl\\x01.pch"};
#endif
  // Outside Windows there are eight names, so one group of eight; on Windows there are six.
  for (const std::string& name : names) tree.Write(name, sound);
  // other.pch and again.pch share content that differs from sound in its first section, which
  // makes them a second group of two.
  tree.Write("Bank/other.pch", testing::PatchText("1 4 0 0 \n", "0 1 \n", "1 3 4 64 \n"));
  tree.Write("Bank/again.pch", testing::PatchText("1 4 0 0 \n", "0 1 \n", "1 3 4 64 \n"));
  // single.pch has content no other file has, so it joins no group.
  tree.Write("Bank/single.pch", testing::PatchText("1 5 0 0 \n", "", ""));
  // A header alone, with no dump sections: it does not count among the processed patches checked
  // below.
  tree.Write("broken.pch", "[Header]\nInfo=1\n");

  // The same search is run twice: once writing JSON to a file, once writing it to stdout with "-".
  for (const bool toStdout : {false, true}) {
    const std::string json = reports / "groups.json";
    const testing::ChildResult run =
        testing::RunPchdupes({"-o", reports.str(), "--json", toStdout ? "-" : json, tree.str()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // processed counts the names plus other, again and single, so 11 outside Windows and 9 on
    // Windows. With JSON on stdout, this progress line has to appear on stderr instead.
    EXPECT_NE((toStdout ? run.err : run.out).find("Done, processed " + std::to_string(names.size() + 3) + " patches"),
              std::string::npos);
    // When JSON goes to stdout, the whole of stdout must parse as one JSON document.
    const nlohmann::json doc = nlohmann::json::parse(toStdout ? run.out : testing::ReadFile(json));

    EXPECT_EQ(doc["format"], "pchdupes report");
    EXPECT_EQ(doc["format_version"], 3);
    // The report records the working folder, which here must match this process's current path.
    EXPECT_EQ(doc["directory"], fs::current_path().string());
    EXPECT_EQ(doc["root"], tree.str());
    // No option flags were given, so these are the values a plain run reports.
    EXPECT_EQ(doc["options"], nlohmann::json::parse(R"({"recursive": true, "fast": false})"));
    EXPECT_EQ(doc["sections"].size(), 6u);
    // dump.txt has one line per patch read, which is what counts.patches must equal.
    const auto dump = ReadLines(reports / "dump.txt");
    const std::vector<std::string> errors = ReadLines(reports / "errors.txt");
    EXPECT_EQ(doc["counts"]["patches"], dump.size());
    EXPECT_EQ(doc["counts"]["errors"], errors.size());
    // value() throws if the error list cannot be read back. The order must match errors.txt as
    // well as the contents.
    EXPECT_EQ(InReportForm(ReadJsonPathList(doc, "errors").value()), errors);
    // With nothing locked, the list is still present as an empty array, not missing.
    EXPECT_EQ(doc["counts"]["unreadable_folders"], 0u);
    EXPECT_EQ(doc["unreadable_folders"], nlohmann::json::array());

    // Every block of out.txt is a group, rotated to start at its head.
    const auto blocks = BlocksOf(ReadLines(reports / "out.txt"));
    // Sums the members of all groups, which should equal the number of blocks in out.txt.
    std::size_t members = 0;
    // Gathers the paths exactly as read from JSON, before ReportForm, for the byte checks further
    // down.
    std::set<std::string> exact;
    for (const auto& group : doc["groups"]) {
      // The exact bytes of each member, taken through the JSON path reader.
      const std::vector<std::string> bytes = ReadJsonPathList(group, "members").value();
      exact.insert(bytes.begin(), bytes.end());
      // Each member's bytes as the search read them, beside it.
      ASSERT_EQ(group["digests"].size(), bytes.size());
      for (std::size_t m = 0; m < bytes.size(); ++m)
        EXPECT_EQ(group["digests"][m], DigestText(DigestOf(testing::ReadFile(bytes[m])))) << bytes[m];
      const std::vector<std::string> paths = InReportForm(bytes);
      members += paths.size();
      // out.txt shows each member once as the head of its group. For members [x, y, z] and head 1,
      // the block expected is [y, x, z]: the head first, then the others in group order.
      for (std::size_t head = 0; head < paths.size(); ++head) {
        std::vector<std::string> block{paths[head]};
        for (std::size_t k = 0; k < paths.size(); ++k)
          if (k != head) block.push_back(paths[k]);
        EXPECT_NE(std::find(blocks.begin(), blocks.end(), block), blocks.end()) << paths[head];
      }
    }
    // Outside Windows that is 8 + 2 = 10 blocks; on Windows it is 6 + 2 = 8.
    EXPECT_EQ(members, blocks.size());
    EXPECT_EQ(doc["counts"]["patches_with_duplicates"], members);
    // Only the group of names and the other/again pair; single.pch and broken.pch add none.
    EXPECT_EQ(doc["counts"]["groups"], 2u);
#ifdef _WIN32
    // On Windows the non-ASCII name appears unchanged in both the text dump and the JSON.
    EXPECT_NE(std::find(dump.begin(), dump.end(), tree / "café.pch"), dump.end());
    EXPECT_TRUE(exact.contains(tree / "café.pch"));
    // dump() escapes each path backslash, so the JSON text shows two backslashes between Bank and
    // c.pch.
    EXPECT_NE(doc.dump().find("Bank\\\\c.pch"), std::string::npos);
#else
    // The text reports write names for reading; JSON keeps every byte.
    EXPECT_NE(std::find(dump.begin(), dump.end(), tree / "new\\nline.pch"), dump.end());
    // The real control character is written as its escape, so it and the name that literally
    // spells that escape give two identical dump lines.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), tree / "ctrl\\x01.pch"), 2);
    // JSON keeps these names apart and exact, including the line feed, the quote, the backslash
    // and the invalid byte.
    for (const char* name : {"new\nline.pch", "caf\xe9.pch", "ctrl\x01.pch", "ctrl\\x01.pch", "quote\"back\\slash.pch"})
      EXPECT_TRUE(exact.contains(tree / name)) << name;
    const std::string text = toStdout ? run.out : testing::ReadFile(json);
    EXPECT_NE(text.find("ctrl\\u0001.pch"), std::string::npos);
    // The invalid UTF-8 byte appears in the text field as the replacement character; the exact
    // bytes still come back through ReadJsonPathList, as checked above.
    EXPECT_NE(text.find("caf\xef\xbf\xbd.pch"), std::string::npos);
#endif
  }
}

TEST(JsonReport, ListsTheFoldersThatCouldNotBeRead) {
  TempDir tree, reports;
  const std::string sound = testing::PatchText("1 3 0 0 \n", "0 1 \n", "1 3 4 64 \n");
  tree.Write("a.pch", sound);
  tree.Write("Locked/b.pch", sound);
  tree.Write("Bank/Locked too/c.pch", sound);
  // The output folder is opened to everyone so that the unprivileged run can write its reports
  // there.
  std::filesystem::permissions(reports.path(), std::filesystem::perms::all);
  std::string why;
  // Skips, giving the reason, where the folders cannot be made unreadable.
  if (!testing::MakeUnreadable(tree / "Locked", why) || !testing::MakeUnreadable(tree / "Bank/Locked too", why))
    GTEST_SKIP() << why;
  testing::ChildResult run;
  {
    // The guard exists only for this one run, so the setup and the clean-up run as the test's own
    // user.
    testing::AsUnprivilegedUser nobody;
    // -q together with "--json -" leaves stdout holding only the JSON.
    run = testing::RunPchdupes({"-q", "-o", reports.str(), "--json", "-", tree.str()});
  }
  // Access is restored before any assertion can end the test early, so the temporary tree can
  // still be removed afterwards.
  for (const char* locked : {"Locked", "Bank/Locked too"})
    std::filesystem::permissions(tree / locked, std::filesystem::perms::owner_all);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["counts"]["unreadable_folders"], 2u);
  // The list comes sorted: "Bank/Locked too" sorts before "Locked".
  EXPECT_EQ(doc["unreadable_folders"].get<std::vector<std::string>>(),
            (std::vector<std::string>{tree / "Bank/Locked too", tree / "Locked"}));
  // Only a.pch is read, since b.pch and c.pch lie in the unreadable folders.
  EXPECT_EQ(doc["counts"]["patches"], 1u);
}

// A report read back is checked, never obeyed. Each of these is refused
// whole, by a message that says what is wrong and where; none ends in an
// exception of the JSON library. A NUL in a path is the trap: the check
// below the root reads the whole path, the system calls only up to the NUL.
TEST(ReportReader, RefusesAPathWithANulAndFieldsOfTheWrongType) {
  using namespace std::string_literals;
  TempDir folder;
  // A report that reads without error: two groups of two, with paths relative to directory.
  const nlohmann::json good = {
      {"format", "pchdupes report"},
      {"format_version", kJsonReportVersion},
      {"directory", folder.str()},
      {"root", "root"},
      {"options", {{"recursive", true}, {"fast", false}}},
      {"sections", {"poly-module-dump"}},
      {"groups", {{{"members", {"root/a.pch", "root/b.pch"}}}, {{"members", {"root/c.pch", "root/d.pch"}}}}}};
  // The s suffix keeps the NUL and everything after it. A plain const char* would end the string
  // at the NUL.
  const std::string escape = "elsewhere/victim.pch\0/../../root/victim.pch"s;
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> change;
    std::string message;
  };
  // Each case changes one field of a copy of good, either the text form or its base64 twin, and
  // names a part of the message that must appear.
  const std::vector<Case> cases = {
      {"a member", [&](nlohmann::json& r) { r["groups"][0]["members"][1] = escape; },
       "group 1, member 2 holds a NUL byte, which no file name can hold: "
       "\"elsewhere/victim.pch\\u0000/../../root/victim.pch\""},
      {"a member's twin",
       [&](nlohmann::json& r) { r["groups"][1]["members_base64"] = {nullptr, Base64Encode(escape)}; },
       "group 2, member 2 holds a NUL byte, which no file name can hold"},
      {"the root", [&](nlohmann::json& r) { r["root"] = "root\0/.."s; },
       "the root of the search holds a NUL byte, which no file name can hold: \"root\\u0000/..\""},
      {"the root's twin", [&](nlohmann::json& r) { r["root_base64"] = Base64Encode(folder.str() + "\0/x"s); },
       "the root of the search holds a NUL byte"},
      {"the working folder", [&](nlohmann::json& r) { r["directory"] = folder.str() + "\0/x"s; },
       "the working folder of the search holds a NUL byte"},
      {"a format that is no text", [](nlohmann::json& r) { r["format"] = 5; }, "not a JSON report of pchdupes"},
      {"fast that is no true or false", [](nlohmann::json& r) { r["options"]["fast"] = "yes"; },
       "the option \"fast\" is neither true nor false: \"yes\""},
  };
  // Each call writes report.json again, replacing the last one, then reads it back.
  auto read = [&](const nlohmann::json& report) { return ReadReport(folder.Write("report.json", report.dump())); };
  const TReadReport read_back = read(good);
  ASSERT_EQ(read_back.groups.size(), 2u);
  // Taken from the working folder as it stands, separators and all.
  EXPECT_EQ(read_back.groups[0][1], platform::AbsoluteFrom(folder.str(), "root/b.pch"));
  // Three outcomes: reading without error fails the case; an EBadReport passes if its message
  // contains the expected text; any other std::exception, such as one from the JSON library, fails
  // the case.
  for (const Case& c : cases) {
    nlohmann::json report = good;
    c.change(report);
    try {
      read(report);
      ADD_FAILURE() << c.what << ": read";
    } catch (const EBadReport& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << "\n" << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

// The groups of similar patches and the digests are read whole and checked
// whole: every list one entry per member, every index a member, every
// digest 32 hexadecimal digits, and a NUL refused as anywhere.
TEST(ReportReader, ChecksTheSimilarGroupsAndDigests) {
  using namespace std::string_literals;
  TempDir folder;
  // d2 mixes upper- and lower-case hex digits; d1 and d3 are each one repeated digit.
  const std::string d1(32, 'a'), d2 = "0123456789abcdef0123456789ABCDEF", d3(32, '7');
  // The similar group says member 2 is a link and a copy of member 0, members 1 and 3 are files
  // that copy nothing, and the kept member is index 2, counted from zero.
  const nlohmann::json good = {
      {"format", "pchdupes report"},
      {"format_version", 3},
      {"directory", folder.str()},
      {"root", "root"},
      {"options", {{"recursive", true}, {"fast", false}, {"similar", 2}, {"similar_share", 25}}},
      {"sections", {"poly-module-dump"}},
      {"groups", {{{"members", {"root/a.pch", "root/b.pch"}}, {"digests", {d1, d1}}}}},
      {"similar_groups",
       {{{"members", {"root/a.pch", "root/b.pch", "root/c.pch"}},
         {"lines", {1, 1, 0}},
         {"digests", {d1, d1, d3}},
         {"kinds", {"file", "link", "file"}},
         {"copy_of", {nullptr, 0, nullptr}},
         {"kept", 2}}}}};
  auto read = [&](const nlohmann::json& report) { return ReadReport(folder.Write("report.json", report.dump())); };
  const TReadReport back = read(good);
  ASSERT_EQ(back.similarGroups.size(), 1u);
  const TReadSimilarGroup& group = back.similarGroups[0];
  EXPECT_EQ(group.members[2], platform::AbsoluteFrom(folder.str(), "root/c.pch"));
  EXPECT_EQ(group.lines, (std::vector<std::uint32_t>{1, 1, 0}));
  EXPECT_EQ(group.digests[2], d3);
  // The kinds are read as one flag per member, true where the kind is "link".
  EXPECT_EQ(group.links, (std::vector<bool>{false, true, false}));
  // A null copy_of is read as -1.
  EXPECT_EQ(group.copyOf, (std::vector<std::int32_t>{-1, 0, -1}));
  EXPECT_EQ(group.kept, 2u);
  EXPECT_EQ(back.digests, (std::vector<std::vector<std::string>>{{d1, d1}}));
  // In the digits DigestText writes, which the checks compare with.
  nlohmann::json upper = good;
  upper["similar_groups"][0]["digests"][2] = d2;
  // Upper-case digits are brought to lower case when read.
  EXPECT_EQ(read(upper).similarGroups[0].digests[2], "0123456789abcdef0123456789abcdef");
  // similarLines comes from the option "similar" and similarShare from "similar_share".
  EXPECT_EQ(back.similarLines, 2u);
  EXPECT_EQ(back.similarShare, 25u);
  EXPECT_TRUE(back.similarProblem.empty());

  // Readable, but not to be acted on as similar groups.
  struct Unusable {
    const char* what;
    std::function<void(nlohmann::json&)> change;
    std::string problem;
  };
  // Unlike the cases below, these read without an exception, but they leave similarGroups empty
  // and give the reason in similarProblem.
  for (const Unusable& c : std::vector<Unusable>{
           {"format 2 without digests",
            [](nlohmann::json& r) {
              r["format_version"] = 2;
              r["groups"][0].erase("digests");
              // Format 2 has neither group digests nor the per-member digests, kinds, copies and
              // kept member.
              for (const char* key : {"digests", "kinds", "copy_of", "kept"}) r["similar_groups"][0].erase(key);
            },
            "does not say which bytes the search read"},
           {"no similar search",
            [](nlohmann::json& r) {
              // Drops both the option and the groups, so the two still agree with each other.
              r["options"].erase("similar");
              r.erase("similar_groups");
            },
            "did not look for similar patches"}}) {
    nlohmann::json report = good;
    c.change(report);
    const TReadReport unusable = read(report);
    EXPECT_TRUE(unusable.similarGroups.empty()) << c.what;
    EXPECT_NE(unusable.similarProblem.find(c.problem), std::string::npos) << c.what << "\n" << unusable.similarProblem;
  }

  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> change;
    std::string message;
  };
  // Returns a reference, so edits made through it reach the report itself.
  auto similar = [](nlohmann::json& r) -> nlohmann::json& { return r["similar_groups"][0]; };
  // Indexes in the messages count from one, while copy_of and kept count from zero. With three
  // members, kept = 3 is one past the end, and copy_of[1] = 1 names the member itself.
  const std::vector<Case> cases = {
      {"a digest too short", [&](nlohmann::json& r) { similar(r)["digests"][1] = "abc"; },
       "similar group 1, member 2: not a digest: \"abc\""},
      {"a digest not hexadecimal", [&](nlohmann::json& r) { r["groups"][0]["digests"][0] = std::string(32, 'g'); },
       "group 1, member 1: not a digest"},
      {"fewer digests than members", [&](nlohmann::json& r) { similar(r)["digests"].erase(0); },
       "similar group 1 has not one digest for each member"},
      {"more distances than members", [&](nlohmann::json& r) { similar(r)["lines"].push_back(3); },
       "similar group 1 has not one distance for each member"},
      {"a negative distance", [&](nlohmann::json& r) { similar(r)["lines"][0] = -1; },
       "similar group 1, member 1: not a distance: -1"},
      {"no distances", [&](nlohmann::json& r) { similar(r).erase("lines"); }, "similar group 1 has no distances"},
      {"a copy of a member past the end", [&](nlohmann::json& r) { similar(r)["copy_of"][1] = 3; },
       "similar group 1, member 2: not a copy index: 3"},
      {"a copy of itself", [&](nlohmann::json& r) { similar(r)["copy_of"][1] = 1; }, "not a copy index: 1"},
      {"a kept member past the end", [&](nlohmann::json& r) { similar(r)["kept"] = 3; },
       "similar group 1: the kept member 3 is not one of its 3"},
      {"a kind of no kind", [&](nlohmann::json& r) { similar(r)["kinds"][0] = "folder"; },
       "similar group 1 names a kind that is neither"},
      {"format 3 without digests", [&](nlohmann::json& r) { similar(r).erase("digests"); },
       "similar group 1 lacks its digests, kinds, copies or kept member"},
      {"one member", [&](nlohmann::json& r) { similar(r)["members"] = {"root/a.pch"}; },
       "similar group 1 is not a list of two or more paths"},
      {"a NUL in a member", [&](nlohmann::json& r) { similar(r)["members"][2] = "root/c\0/../../x"s; },
       "similar group 1, member 3 holds a NUL byte"},
      {"similar groups without a search for them", [](nlohmann::json& r) { r["options"].erase("similar"); },
       "it has similar groups, but its options ask for no similar search"},
      {"a limit out of range", [](nlohmann::json& r) { r["options"]["similar"] = 0; },
       "the option \"similar\" is not a number from 1 to"},
      {"a share out of range", [](nlohmann::json& r) { r["options"]["similar_share"] = 101; },
       "the option \"similar_share\" is not a number from 1 to 100: 101"},
      {"a format to come", [](nlohmann::json& r) { r["format_version"] = 4; },
       "a report of another version of pchdupes (format 4; this one reads formats 2 to 3)"},
  };
  // Same three outcomes as in the test above.
  for (const Case& c : cases) {
    nlohmann::json report = good;
    c.change(report);
    try {
      read(report);
      ADD_FAILURE() << c.what << ": read";
    } catch (const EBadReport& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << "\n" << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

// A member that is below the root read to its end and outside it read to
// its NUL: a resolve of the report moves nothing, says why, and fails as
// for any other report it cannot use.
TEST(ReportReader, AResolveOfAReportWithANulInAPathMovesNothing) {
  using namespace std::string_literals;
  const std::string sound = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");
  TempDir tree, reports, target;
  tree.Write("root/a.pch", sound);
  tree.Write("root/b.pch", sound);
  tree.Write("elsewhere/victim.pch", sound);
  const std::string json = reports / "report.json";
  // A real search of root alone, so the report holds genuine paths and digests.
  const testing::ChildResult search = testing::RunPchdupes({"-q", "-o", reports.str(), "--json", json, tree / "root"});
  ASSERT_EQ(search.exitCode, 0) << testing::Describe(search);
  const nlohmann::json report = nlohmann::json::parse(testing::ReadFile(json));
  // Member 2 of group 1 is root/b.pch, so replacing it keeps the group's shape.
  ASSERT_EQ(report["groups"][0]["members"][1], tree / "root/b.pch");
  // Read to its end, the path climbs out of victim.pch\0 and out of elsewhere, landing on
  // root/b.pch below the root. Read to the NUL, it names elsewhere/victim.pch.
  const std::string escape = (tree / "elsewhere/victim.pch") + "\0/../../root/b.pch"s;

  // plain puts the path in the member text; twin leaves the text alone and carries the path in
  // members_base64, with null for member 1.
  nlohmann::json plain = report, twin = report;
  plain["groups"][0]["members"][1] = escape;
  twin["groups"][0]["members_base64"] = {nullptr, Base64Encode(escape)};
  for (const auto& [name, variant] : {std::pair{"plain.json", plain}, std::pair{"twin.json", twin}}) {
    const std::string path = reports.Write(name, variant.dump());
    // A resolve that moves the second member of each group into target.
    const testing::ChildResult run = testing::RunPchdupes({"resolve", "--move-to", target.str(), path});
    EXPECT_EQ(run.exitCode, 1) << name << testing::Describe(run);
    // The message starts with the name of the report file.
    EXPECT_NE(run.err.find(name + ": group 1, member 2 holds a NUL byte"s), std::string::npos) << run.err;
    // Nothing moved: the outside file still has its content, b.pch is still in place, and target
    // stays empty.
    EXPECT_EQ(testing::ReadFile(tree / "elsewhere/victim.pch"), sound);
    EXPECT_TRUE(testing::Exists(tree / "root/b.pch"));
    EXPECT_TRUE(fs::is_empty(target.path())) << name;
  }
  // Nor is a journal begun for a report that is refused.
  for (const auto& entry : fs::directory_iterator(reports.path()))
    EXPECT_NE(entry.path().extension(), ".jsonl") << entry.path();
}

}  // namespace
}  // namespace pchdupes
