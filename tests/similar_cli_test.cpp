// pchdupes --similar and pchdupes diff --similar end to end: similar.txt, the
// summary, the JSON, and the usage errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>

#include "child_process.h"
#include "report/json_text.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::ChildResult;
using testing::Describe;
using testing::PatchText;
using testing::ReadFile;
using testing::RunPchdupes;
using testing::TempDir;

#ifdef _WIN32
const std::string kOddName = "e\xc3\xa9.pch";  // Windows names are Unicode
#else
const std::string kOddName = "e\xe9.pch";  // not UTF-8
#endif

// a1 and a2 are one sound; b is one value from it, c a cable more than b;
// d is far from them all and one line from kOddName.
class SimilarCommand : public ::testing::Test {
protected:
  // The patches are written one after another, so their modification times rise from a1 to
  // kOddName; the kept members expected below rest on that order.
  SimilarCommand() {
    const std::string modules = "1 3 0 0 \n2 4 0 0 \n";
    tree.Write("a1.pch", PatchText(modules, "0 1 0 0 2 0 1 \n", "1 3 4 64 \n2 4 1 1 \n"));
    tree.Write("a2.pch", PatchText(modules, "0 1 0 0 2 0 1 \n", "1 3 4 64 \n2 4 1 1 \n", "1 Other\n", "notes\n"));
    tree.Write("b.pch", PatchText(modules, "0 1 0 0 2 0 1 \n", "1 3 4 65 \n2 4 1 1 \n"));
    tree.Write("c.pch", PatchText(modules, "0 1 0 0 2 0 1 \n1 1 0 0 2 0 1 \n", "1 3 4 65 \n2 4 1 1 \n"));
    tree.Write("d.pch", PatchText("1 9 9 9 \n", "", "1 9 9 9 9 \n"));
    tree.Write(kOddName, PatchText("1 9 9 9 \n", "", "1 9 9 9 8 \n"));
  }

  // Takes the options by value so it can append -q, the report folder after -o and the tree as the
  // last argument; each test then names only the options it varies.
  ChildResult Search(const TempDir& folder, std::vector<std::string> options) const {
    options.insert(options.end(), {"-q", "-o", folder.str(), tree.str()});
    return RunPchdupes(options);
  }

  TempDir tree;
};

TEST_F(SimilarCommand, WritesSimilarTxtOnlyWhenAskedAndLeavesTheOtherReportsAlone) {
  TempDir plain;
  ASSERT_EQ(Search(plain, {}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(plain.path() / "similar.txt"));

  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string summary;
    std::string report;
  };
  const std::string a1 = tree / "a1.pch", a2 = tree / "a2.pch", b = tree / "b.pch", c = tree / "c.pch",
                    d = tree / "d.pch", odd = tree / kOddName;
  // Written in that order, so oldest first; c, the newest of its group, is
  // kept, and a2 shows beside a1 as its copy.
  const std::string both = "\r\n        1. (2 lines) " + a1 + "\r\n        2. (2 lines, copy of 1) " + a2 +
                           "\r\n        3. (1 line) " + b + "\r\n        4. (kept) " + c + "\r\n";
  // Under the default share of 25 %, two lines keep a1-b and b-c at 1 line, a1-c at 2 and d-odd at
  // 1, four pairs in all; a2 enters only as a1's copy. With --similar-share 10 a pair needs lines
  // × 100 ≤ 10 × smaller: 1 line of 11 passes (100 ≤ 110), 2 lines fail (200), and so does d-odd
  // (100 > 80).
  const Case cases[] = {
      {"two lines", {"--similar", "2"}, "Similar within 2 lines: 6 patches in 2 groups, 4 pairs (",
       both + "\r\n        1. (1 line) " + d + "\r\n        2. (kept) " + odd + "\r\n"},
      // c is two lines from a1, joined to it through b.
      {"one line", {"--similar", "1"}, "Similar within 1 line: 6 patches in 2 groups, 3 pairs (",
       both + "\r\n        1. (1 line) " + d + "\r\n        2. (kept) " + odd + "\r\n"},
      // A tenth of 11 lines is one line; d and odd have 8.
      {"a tenth", {"--similar", "2", "--similar-share", "10"},
       "Similar within 2 lines: 4 patches in 1 group, 2 pairs (", both},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets a fresh folder, so a report left by another case cannot pass for this one's.
    TempDir asked;
    const ChildResult run = Search(asked, k.options);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(run.out.find(k.summary), std::string::npos) << run.out;
    // The summary names the report file after a comma, at the end of its line.
    EXPECT_NE(run.out.find(", " + (asked / "similar.txt") + "\n"), std::string::npos) << run.out;
    // In similar.txt each group follows an empty line. Its members are numbered from 1 with their
    // distance from the kept one, which is marked (kept) instead, and lines end in CRLF.
    EXPECT_EQ(ReadFile(asked / "similar.txt"), k.report);
    for (const char* report : {"dump.txt", "errors.txt", "out.txt"})
      EXPECT_EQ(ReadFile(asked / report), ReadFile(plain / report)) << report;
  }
}

// The same folder receives three runs: a --similar run, then a plain run that must delete its
// similar.txt, then a plain run whose --json target is that very name.
TEST_F(SimilarCommand, ASearchWithoutSimilarRemovesTheSimilarTxtOfAnEarlierOne) {
  TempDir reports;
  ASSERT_EQ(Search(reports, {"--similar", "2"}).exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(reports.path() / "similar.txt"));
  // Without --similar the stale similar.txt goes, while the usual reports are still written.
  const ChildResult plain = Search(reports, {});
  ASSERT_EQ(plain.exitCode, 0) << Describe(plain);
  EXPECT_FALSE(std::filesystem::exists(reports.path() / "similar.txt"));
  EXPECT_TRUE(std::filesystem::exists(reports.path() / "out.txt"));

  // A file of that name the user asked for in this very run stays.
  const ChildResult json = Search(reports, {"--json", reports / "similar.txt"});
  ASSERT_EQ(json.exitCode, 0) << Describe(json);
  // The file now holds the JSON document written in this run; it was not taken for the old report.
  EXPECT_TRUE(ReadFile(reports / "similar.txt").starts_with("{")) << ReadFile(reports / "similar.txt");

  // A folder of that name is the user's, never an old report.
  TempDir other;
  std::filesystem::create_directory(other.path() / "similar.txt");
  // The entry inside makes the folder non-empty, so only a removal of the whole tree could lose
  // it.
  std::filesystem::create_directory(other.path() / "similar.txt" / "kept");
  ASSERT_EQ(Search(other, {}).exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_directory(other.path() / "similar.txt" / "kept"));
}

// Without --similar the JSON carries no similar keys at all; with it, pairs and groups are listed
// with full paths.
TEST_F(SimilarCommand, JsonListsThePairsAndTheGroupsWithExactPaths) {
  TempDir reports;
  const std::string json = reports / "r.json";
  ASSERT_EQ(Search(reports, {"--json", json}).exitCode, 0);
  const nlohmann::json without = nlohmann::json::parse(ReadFile(json));
  EXPECT_FALSE(without.contains("similar_pairs"));
  EXPECT_FALSE(without.contains("similar_groups"));
  EXPECT_FALSE(without["options"].contains("similar"));

  ASSERT_EQ(Search(reports, {"--similar", "2", "--json", json}).exitCode, 0);
  const nlohmann::json doc = nlohmann::json::parse(ReadFile(json));
  EXPECT_EQ(doc["options"]["similar"], 2);
  // Each pair becomes (a, b, lines), and ReadJsonPath is expected to yield a path for both ends of
  // every pair.
  std::vector<std::tuple<std::string, std::string, int>> pairs;
  for (const nlohmann::json& pair : doc["similar_pairs"])
    pairs.emplace_back(ReadJsonPath(pair, "a").value(), ReadJsonPath(pair, "b").value(), pair["lines"].get<int>());
  const std::string a1 = tree / "a1.pch", b = tree / "b.pch", c = tree / "c.pch", d = tree / "d.pch",
                    odd = tree / kOddName;
  // a2 is in no pair: as a1's duplicate it joins only through a1. The pairs come ordered by a,
  // then by b.
  EXPECT_EQ(pairs, (std::vector<std::tuple<std::string, std::string, int>>{
                       {a1, b, 1}, {a1, c, 2}, {b, c, 1}, {d, odd, 1}}));
  EXPECT_EQ(doc["options"]["similar_share"], 25);
  ASSERT_EQ(doc["similar_groups"].size(), 2u);
  const nlohmann::json& first = doc["similar_groups"][0];
  EXPECT_EQ(ReadJsonPathList(first, "members").value(), (std::vector<std::string>{a1, tree / "a2.pch", b, c}));
  // Distances are from the kept member c: a1 and its copy a2 are 2 lines away, b is 1, and c
  // itself is 0.
  EXPECT_EQ(first["lines"], nlohmann::json::parse("[2, 2, 1, 0]"));
  // copy_of holds the index of the earlier member a patch duplicates, here member 0 for a2, and
  // null for the rest.
  EXPECT_EQ(first["copy_of"], nlohmann::json::parse("[null, 0, null, null]"));
  EXPECT_EQ(first["kept"], 3);
  EXPECT_EQ(first["kinds"], nlohmann::json::parse(R"(["file", "file", "file", "file"])"));
  // The bytes as read: a2 is a copy on the compared sections only.
  ASSERT_EQ(first["digests"].size(), 4u);
  // a1 and a2 differ only outside the compared sections, so their byte digests still differ, as do
  // a1's and b's.
  EXPECT_NE(first["digests"][0], first["digests"][1]);
  EXPECT_NE(first["digests"][0], first["digests"][2]);
  EXPECT_EQ(ReadJsonPathList(doc["similar_groups"][1], "members").value(), (std::vector<std::string>{d, odd}));
  EXPECT_EQ(doc["similar_groups"][1]["kept"], 1);
  // The duplicate group's digests are those of the same bytes.
  ASSERT_EQ(doc["groups"].size(), 1u);
  // The duplicate group of a1 and a2 reports the same digests as the similar group gives them.
  EXPECT_EQ(doc["groups"][0]["digests"], nlohmann::json::array({first["digests"][0], first["digests"][1]}));
#ifndef _WIN32
  // Here odd's name is not UTF-8. As member b of the pair {d, odd} it comes under b_base64, while
  // d's plain name needs no a_base64.
  EXPECT_TRUE(doc["similar_pairs"][3].contains("b_base64"));
  EXPECT_FALSE(doc["similar_pairs"][3].contains("a_base64"));
  EXPECT_TRUE(doc["similar_groups"][1].contains("members_base64"));
#endif
}

// Each sound has its base patch plus 101 versions, 102 in all, so both groups exceed 100 and 204
// patches are grouped.
TEST(SimilarSummary, NamesEveryGroupOfMoreThanAHundredPatches) {
  // Two sounds of 101 versions each, every version a module from its sound.
  TempDir tree, reports;
  std::string modules;
  for (int line = 1; line <= 10; ++line) modules += std::to_string(line) + " 1 \n";
  for (const std::string sound : {"lead", "pad"}) {
    // The two sounds differ in their cables by more than one line, so neither can join the other's
    // group.
    const std::string cables = sound == "lead" ? "0 1 \n" : "0 2 \n2 2 \n";
    // The oldest, so that it is named for its group: files written within
    // one tick of the clock have the same time, and would go by name.
    const std::string first = tree.Write(sound + "/" + sound + ".pch", PatchText(modules, cables, "1 3 4 64 \n"));
    std::filesystem::last_write_time(testing::NativePath(first),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    for (int version = 1; version <= 101; ++version) {
      std::string changed = modules;
      changed.replace(changed.find(std::to_string(version % 10 + 1) + " 1 \n"), 1, "99" + std::to_string(version));
      tree.Write(sound + "/" + sound + " v" + std::to_string(version) + ".pch", PatchText(changed, cables, "1 3 4 64 \n"));
    }
  }
  const ChildResult run = RunPchdupes({"-q", "-o", reports.str(), "--similar", "1", tree.str()});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  // Both groups are named for their oldest member, the backdated base file.
  EXPECT_NE(run.out.find("Similar within 1 line: 204 patches in 2 groups (2 of more than 100 patches: " +
                         (tree / "lead/lead.pch") + ", " + (tree / "pad/pad.pch") + "), "),
            std::string::npos)
      << run.out;
}

// Each bad value must end both the search and diff with exit status 2 and a message quoting the
// value. The search must leave no dump.txt, and diff must print nothing on standard output.
TEST_F(SimilarCommand, ALimitOrShareOutOfRangeIsAUsageError) {
  // The limit must be a whole number from 1 to 10; fractions, signs, words and the empty string
  // are all refused.
  for (const std::string limit : {"0", "11", "-1", "abc", "1.5", ""}) {
    TempDir reports;
    const ChildResult run = Search(reports, {"--similar", limit});
    EXPECT_EQ(run.exitCode, 2) << limit;
    EXPECT_NE(run.err.find("--similar takes the number of lines variants may differ in, from 1 to 10, not '" + limit +
                           "'"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(reports.path() / "dump.txt")) << limit;
    const ChildResult diff = RunPchdupes({"diff", "--similar", limit, tree / "a1.pch", tree / "b.pch"});
    EXPECT_EQ(diff.exitCode, 2) << limit;
    EXPECT_EQ(diff.out, "");
  }
  for (const std::string share : {"0", "101", "-5", "ten", "1000", ""}) {
    TempDir reports;
    const ChildResult run = Search(reports, {"--similar", "2", "--similar-share", share});
    EXPECT_EQ(run.exitCode, 2) << share;
    EXPECT_NE(run.err.find("--similar-share takes the most a pair may differ in, in percent of the smaller patch's "
                           "compared lines, from 1 to 100, not '" + share + "'"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(reports.path() / "dump.txt")) << share;
    const ChildResult diff =
        RunPchdupes({"diff", "--similar", "2", "--similar-share", share, tree / "a1.pch", tree / "b.pch"});
    EXPECT_EQ(diff.exitCode, 2) << share;
    EXPECT_EQ(diff.out, "");
  }
  {
    // A share alone would change nothing.
    TempDir reports;
    // --similar-share without --similar is refused, in a search and in diff alike.
    const ChildResult run = Search(reports, {"--similar-share", "50"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--similar-share applies to the variants of --similar K: give --similar as well"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(reports.path() / "dump.txt"));
    const ChildResult diff = RunPchdupes({"diff", "--similar-share", "50", tree / "a1.pch", tree / "b.pch"});
    EXPECT_EQ(diff.exitCode, 2);
    EXPECT_NE(diff.err.find("give --similar as well"), std::string::npos) << diff.err;
    EXPECT_EQ(diff.out, "");
  }
  TempDir reports;
  // With --similar, a --json file at the folder's similar.txt would clash with that report, so the
  // run is refused.
  const ChildResult onReport = Search(reports, {"--similar", "1", "--json", reports / "similar.txt"});
  EXPECT_EQ(onReport.exitCode, 2);
  EXPECT_NE(onReport.err.find("the report similar.txt is written there"), std::string::npos) << onReport.err;
}

// diff exits 0 only for duplicates; a similar pair still exits 1, and the verdict adds whether the
// two are similar under the limit and share.
TEST_F(SimilarCommand, DiffSaysWhetherTheTwoAreWithinTheLimit) {
  struct Case {
    std::string limit, share, a, b;
    int status;
    std::string verdict;
  };
  // a1 and c are 2 lines apart and the smaller has 11 lines, so 10 % fails (200 > 110). d and odd
  // are 1 apart on 8 lines: 10 % fails (100 > 80) and 13 % passes (100 ≤ 104).
  const Case cases[] = {
      {"2", "", "a1.pch", "b.pch", 1, "\nNot duplicates: 1 of the 6 compared sections (*) differs; similar: 1 line.\n"},
      {"2", "", "a1.pch", "c.pch", 1, "\nNot duplicates: 2 of the 6 compared sections (*) differ; similar: 2 lines.\n"},
      {"1", "", "a1.pch", "c.pch", 1,
       "\nNot duplicates: 2 of the 6 compared sections (*) differ; not similar: more than 1 line apart.\n"},
      {"3", "", "a1.pch", "a2.pch", 0, "\nDuplicates: the 6 compared sections (*) are the same.\n"},
      // As a search pairs them: within the limit, but more than the share.
      {"2", "10", "a1.pch", "c.pch", 1,
       "\nNot duplicates: 2 of the 6 compared sections (*) differ; not similar: 2 lines apart, more than 10 % of the "
       "smaller patch's 11 lines.\n"},
      {"2", "10", "d.pch", kOddName, 1,
       "\nNot duplicates: 1 of the 6 compared sections (*) differs; not similar: 1 line apart, more than 10 % of the "
       "smaller patch's 8 lines.\n"},
      {"2", "13", "d.pch", kOddName, 1, "\nNot duplicates: 1 of the 6 compared sections (*) differs; similar: 1 line.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"diff", "--similar", c.limit};
    if (!c.share.empty()) args.insert(args.end(), {"--similar-share", c.share});
    args.insert(args.end(), {tree / c.a, tree / c.b});
    const ChildResult run = RunPchdupes(args);
    EXPECT_EQ(run.exitCode, c.status) << Describe(run);
    EXPECT_NE(run.out.find(c.verdict), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace pchdupes
