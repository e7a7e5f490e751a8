// The three reports of the bundled samples, byte for byte as checked into
// tests/golden/, on every system the program is built for: on Windows only
// the separators differ. When a change means to alter them, write them anew
// from the project's folder, for each case below:
//   LC_ALL=C.UTF-8 pchdupes -o tests/golden/CASE OPTIONS samples
#include <gtest/gtest.h>

#include <algorithm>

#include "child_process.h"
#include "platform/files.h"
#include "report/report.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

// A report in the form of the golden files: the root as "samples" and '/'
// between the parts of a path.
std::string GoldenForm(std::string report, const std::string& root) {
  constexpr std::string_view kGoldenRoot = "samples";
  for (std::size_t at = 0; (at = report.find(root, at)) != std::string::npos; at += kGoldenRoot.size())
    report.replace(at, root.size(), kGoldenRoot);
  if (platform::kSeparator != '/') std::replace(report.begin(), report.end(), platform::kSeparator, '/');
  return report;
}

TEST(GoldenReports, TheSamplesGiveTheReportsCheckedIn) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  for (const Case& c : {Case{"default", {}}, Case{"fast", {"-f"}}, Case{"all", {"-s", "all"}}}) {
    testing::TempDir reports;
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-q", "-o", reports.str(), PCHDUPES_SAMPLES});
    const testing::ChildResult run = testing::RunPchdupes(arguments);
    ASSERT_EQ(run.exitCode, 0) << testing::Describe(run);
    for (std::string_view report : {kDumpFileName, kErrorsFileName, kOutFileName}) {
      const std::string golden = std::string(PCHDUPES_GOLDEN) + "/" + c.name + "/" + std::string(report);
      EXPECT_EQ(GoldenForm(testing::ReadFile(reports / report), PCHDUPES_SAMPLES), testing::ReadFile(golden))
          << c.name << " " << report;
    }
  }
}

}  // namespace
}  // namespace pchdupes
