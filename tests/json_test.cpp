// The JSON report, read back with a JSON parser and checked against the
// text reports of the same run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::ReadLines;
using testing::TempDir;

// A text report's line as JSON has it: the one byte of this test that is
// not UTF-8 becomes \xE9.
std::string InJsonForm(std::string line) {
  for (std::size_t at; (at = line.find('\xe9')) != std::string::npos;) line.replace(at, 1, "\\xE9");
  return line;
}

// The groups as out.txt shows them in normal mode: each block is a patch
// followed by the rest of its group.
std::vector<std::vector<std::string>> BlocksOf(const std::vector<std::string>& textLines) {
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& text : textLines) {
    const std::string line = InJsonForm(text);
    if (line.empty())
      blocks.emplace_back();
    else
      blocks.back().push_back(line.starts_with("        ") ? line.substr(8) : line);
  }
  return blocks;
}

TEST(JsonReport, AgreesWithTheTextReports) {
  TempDir tree, reports;
  const std::string sound = testing::PatchText("1 3 0 0 \n", "0 1 \n", "1 3 4 64 \n");
#ifdef _WIN32
  // Names on Windows hold no line feeds, quotes or backslashes, and are
  // always UTF-8 here; the backslashes of its paths need escaping in JSON.
  const std::vector<std::string> names = {"b.pch", "A.pch", "Bank/c.pch", "it's.pch", "[1] 100%.pch", "café.pch"};
#else
  const std::vector<std::string> names = {"b.pch", "A.pch", "Bank/c.pch", "new\nline.pch", "quote\"back\\slash.pch",
                                          "caf\xe9.pch"};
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
    EXPECT_NE((toStdout ? run.err : run.out).find("Done, processed 9 patches"), std::string::npos);
    const nlohmann::json doc = nlohmann::json::parse(toStdout ? run.out : testing::ReadFile(json));

    EXPECT_EQ(doc["root"], tree.str());
    EXPECT_EQ(doc["options"], nlohmann::json::parse(R"({"recursive": true, "fast": false})"));
    EXPECT_EQ(doc["sections"].size(), 6u);
    const auto dump = ReadLines(reports / "dump.txt");
    std::vector<std::string> errors = ReadLines(reports / "errors.txt");
    std::transform(errors.begin(), errors.end(), errors.begin(), InJsonForm);
    EXPECT_EQ(doc["counts"]["patches"], dump.size());
    EXPECT_EQ(doc["counts"]["errors"], errors.size());
    EXPECT_EQ(doc["errors"].get<std::vector<std::string>>(), errors);

    // Every block of out.txt is a group, rotated to start at its head.
    const auto blocks = BlocksOf(ReadLines(reports / "out.txt"));
    std::size_t members = 0;
    for (const auto& group : doc["groups"]) {
      const auto paths = group["members"].get<std::vector<std::string>>();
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
    EXPECT_NE(doc.dump().find("Bank\\\\c.pch"), std::string::npos);
#else
    // The names that need it are written in the form of the text reports.
    EXPECT_NE(std::find(dump.begin(), dump.end(), tree / "new\\nline.pch"), dump.end());
    EXPECT_NE(doc.dump().find("new\\\\nline.pch"), std::string::npos);
    EXPECT_NE(doc.dump().find("caf\\\\xE9.pch"), std::string::npos);
#endif
  }
}

}  // namespace
}  // namespace pchdupes
