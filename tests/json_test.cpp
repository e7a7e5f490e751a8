// The JSON report, read back with a JSON parser and checked against the
// text reports of the same run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "child_process.h"
#include "report/json_text.h"
#include "report/report.h"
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
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& line : textLines) {
    if (line.empty())
      blocks.emplace_back();
    else
      blocks.back().push_back(line.starts_with("        ") ? line.substr(8) : line);
  }
  return blocks;
}

std::vector<std::string> InReportForm(std::vector<std::string> paths) {
  for (std::string& path : paths) path = ReportForm(path);
  return paths;
}

TEST(JsonReport, AgreesWithTheTextReports) {
  TempDir tree, reports;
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
  for (const std::string& name : names) tree.Write(name, sound);
  tree.Write("Bank/other.pch", testing::PatchText("1 4 0 0 \n", "0 1 \n", "1 3 4 64 \n"));
  tree.Write("Bank/again.pch", testing::PatchText("1 4 0 0 \n", "0 1 \n", "1 3 4 64 \n"));
  tree.Write("Bank/single.pch", testing::PatchText("1 5 0 0 \n", "", ""));
  tree.Write("broken.pch", "[Header]\nInfo=1\n");

  for (const bool toStdout : {false, true}) {
    const std::string json = reports / "groups.json";
    const testing::ChildResult run =
        testing::RunPchdupes({"-o", reports.str(), "--json", toStdout ? "-" : json, tree.str()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE((toStdout ? run.err : run.out).find("Done, processed " + std::to_string(names.size() + 3) + " patches"),
              std::string::npos);
    const nlohmann::json doc = nlohmann::json::parse(toStdout ? run.out : testing::ReadFile(json));

    EXPECT_EQ(doc["format"], "pchdupes report");
    EXPECT_EQ(doc["format_version"], 2);
    EXPECT_EQ(doc["directory"], fs::current_path().string());
    EXPECT_EQ(doc["root"], tree.str());
    EXPECT_EQ(doc["options"], nlohmann::json::parse(R"({"recursive": true, "fast": false})"));
    EXPECT_EQ(doc["sections"].size(), 6u);
    const auto dump = ReadLines(reports / "dump.txt");
    const std::vector<std::string> errors = ReadLines(reports / "errors.txt");
    EXPECT_EQ(doc["counts"]["patches"], dump.size());
    EXPECT_EQ(doc["counts"]["errors"], errors.size());
    EXPECT_EQ(InReportForm(ReadJsonPathList(doc, "errors").value()), errors);
    EXPECT_EQ(doc["counts"]["unreadable_folders"], 0u);
    EXPECT_EQ(doc["unreadable_folders"], nlohmann::json::array());

    // Every block of out.txt is a group, rotated to start at its head.
    const auto blocks = BlocksOf(ReadLines(reports / "out.txt"));
    std::size_t members = 0;
    std::set<std::string> exact;
    for (const auto& group : doc["groups"]) {
      const std::vector<std::string> bytes = ReadJsonPathList(group, "members").value();
      exact.insert(bytes.begin(), bytes.end());
      const std::vector<std::string> paths = InReportForm(bytes);
      members += paths.size();
      for (std::size_t head = 0; head < paths.size(); ++head) {
        std::vector<std::string> block{paths[head]};
        for (std::size_t k = 0; k < paths.size(); ++k)
          if (k != head) block.push_back(paths[k]);
        EXPECT_NE(std::find(blocks.begin(), blocks.end(), block), blocks.end()) << paths[head];
      }
    }
    EXPECT_EQ(members, blocks.size());
    EXPECT_EQ(doc["counts"]["patches_with_duplicates"], members);
    EXPECT_EQ(doc["counts"]["groups"], 2u);
#ifdef _WIN32
    EXPECT_NE(std::find(dump.begin(), dump.end(), tree / "café.pch"), dump.end());
    EXPECT_TRUE(exact.contains(tree / "café.pch"));
    EXPECT_NE(doc.dump().find("Bank\\\\c.pch"), std::string::npos);
#else
    // The text reports write names for reading; JSON keeps every byte.
    EXPECT_NE(std::find(dump.begin(), dump.end(), tree / "new\\nline.pch"), dump.end());
    EXPECT_EQ(std::count(dump.begin(), dump.end(), tree / "ctrl\\x01.pch"), 2);
    for (const char* name : {"new\nline.pch", "caf\xe9.pch", "ctrl\x01.pch", "ctrl\\x01.pch", "quote\"back\\slash.pch"})
      EXPECT_TRUE(exact.contains(tree / name)) << name;
    const std::string text = toStdout ? run.out : testing::ReadFile(json);
    EXPECT_NE(text.find("ctrl\\u0001.pch"), std::string::npos);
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
  std::filesystem::permissions(reports.path(), std::filesystem::perms::all);
  std::string why;
  if (!testing::MakeUnreadable(tree / "Locked", why) || !testing::MakeUnreadable(tree / "Bank/Locked too", why))
    GTEST_SKIP() << why;
  testing::ChildResult run;
  {
    testing::AsUnprivilegedUser nobody;
    run = testing::RunPchdupes({"-q", "-o", reports.str(), "--json", "-", tree.str()});
  }
  for (const char* locked : {"Locked", "Bank/Locked too"})
    std::filesystem::permissions(tree / locked, std::filesystem::perms::owner_all);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["counts"]["unreadable_folders"], 2u);
  EXPECT_EQ(doc["unreadable_folders"].get<std::vector<std::string>>(),
            (std::vector<std::string>{tree / "Bank/Locked too", tree / "Locked"}));
  EXPECT_EQ(doc["counts"]["patches"], 1u);
}

}  // namespace
}  // namespace pchdupes
