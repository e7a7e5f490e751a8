#include "report/report_reader.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <iterator>

#include "base/errors.h"
#include "platform/files.h"
#include "read/section_words.h"
#include "report/json_report.h"
#include "report/json_text.h"
#include "report/report.h"

namespace pchdupes {

namespace {

[[noreturn]] void Bad(const std::string& path, const std::string& why) {
  throw EBadReport(ReportForm(path) + ": " + why);
}

// Why a path of the report cannot be acted on, for the message; the path
// as the report has it, so that it can be found there.
std::string NulProblem(const std::string& path) {
  std::string shown;
  AppendJsonString(shown, Utf8ForDisplay(path));
  return "holds a NUL byte, which no file name can hold: " + shown;
}

// The report's text: the file's, or the standard input's for "-". `text`
// and `input` hold the bytes the view returned looks at.
std::string_view ReportBytes(const std::string& path, platform::FileContents& text, std::string& input) {
  if (path == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) Bad("the standard input", "cannot be read");
    return input;
  }
  // Through the platform unit, which takes every name (a stream would read
  // one in the ANSI code page on Windows) and never waits on a FIFO.
  try {
    text = platform::ReadWholeFile(path);
  } catch (const EInOutError& e) {
    const TFailure& failure = e.Facts();
    const bool named = failure.action == "Cannot read" && failure.path == path && !failure.reason.empty();
    Bad(path, "cannot be read: " + (named ? failure.reason : std::string(e.what())));
  }
  return std::string_view(text.data.get(), text.size);
}

// Refuses what is not a report of this version.
void CheckFormat(const nlohmann::json& report, const std::string& named) {
  if (report.is_discarded() || !report.is_object()) Bad(named, "not a JSON report of pchdupes (it is not valid JSON)");
  // Compared as JSON: a "format" of another type is another format, not a
  // type error out of the reader. Reports of earlier versions had none.
  if (const auto format = report.find("format"); format == report.end() || *format != "pchdupes report") {
    if (format == report.end() && report.contains("groups") && report.contains("sections"))
      Bad(named,
          "written by an earlier version of pchdupes, whose paths are not exact; run the search again with --json");
    Bad(named, "not a JSON report of pchdupes");
  }
  const auto version = report.find("format_version");
  if (version == report.end() || !version->is_number_integer() || *version != kJsonReportVersion)
    Bad(named, "a report of another version of pchdupes (format " +
                  (version == report.end() ? std::string("unknown") : version->dump()) + "; this one reads format " +
                  std::to_string(kJsonReportVersion) + ")");
}

void ReadRoot(const nlohmann::json& report, const std::string& named, TReadReport& result) {
  const std::optional<std::string> directory = ReadJsonPath(report, "directory");
  const std::optional<std::string> root = ReadJsonPath(report, "root");
  if (!root || root->empty()) Bad(named, "the root of the search is missing");
  if (HoldsNul(*root)) Bad(named, "the root of the search " + NulProblem(*root));
  if (directory && HoldsNul(*directory)) Bad(named, "the working folder of the search " + NulProblem(*directory));
  // Relative paths are the working folder's; without it they name nothing.
  if (!platform::IsAbsolutePath(*root) && (!directory || !platform::IsAbsolutePath(*directory)))
    Bad(named, "the working folder of the search is missing");
  result.directory = directory.value_or("");
  result.root = platform::AbsoluteFrom(result.directory, *root);
}

void ReadSectionsAndOptions(const nlohmann::json& report, const std::string& named, TReadReport& result) {
  const auto sections = report.find("sections");
  if (sections == report.end() || !sections->is_array()) Bad(named, "the sections of the search are missing");
  for (const nlohmann::json& word : *sections) {
    std::string unknown;
    const std::optional<TSectionSet> slots =
        word.is_string() ? ParseSections(word.get<std::string>(), unknown) : std::nullopt;
    if (!word.is_string() || !slots || slots->Bits() == 0 || word == "none")
      Bad(named, "the sections of the search are not section words: " + word.dump());
    result.sectionWords.push_back(word.get<std::string>());
    result.sections = TSectionSet(static_cast<std::uint16_t>(result.sections.Bits() | slots->Bits()));
  }
  if (result.sections.Empty())
    Bad(named, "the search compared no sections, so every patch in it counts as a duplicate of every other; "
              "such a report is not acted on");
  if (const auto options = report.find("options"); options != report.end() && options->is_object()) {
    if (const auto fast = options->find("fast"); fast != options->end()) {
      if (!fast->is_boolean()) Bad(named, "the option \"fast\" is neither true nor false: " + fast->dump());
      result.fast = fast->get<bool>();
    }
  }
}

// The groups' members, made absolute, and their kinds.
void ReadGroups(const nlohmann::json& report, const std::string& named, TReadReport& result) {
  const auto groups = report.find("groups");
  if (groups == report.end() || !groups->is_array()) Bad(named, "the groups are missing");
  for (std::size_t g = 0; g < groups->size(); ++g) {
    std::optional<std::vector<std::string>> members = ReadJsonPathList((*groups)[g], "members");
    if (!members || members->size() < 2)
      Bad(named, "group " + std::to_string(g + 1) + " is not a list of two or more paths");
    for (std::size_t m = 0; m < members->size(); ++m) {
      std::string& member = (*members)[m];
      if (HoldsNul(member))
        Bad(named, "group " + std::to_string(g + 1) + ", member " + std::to_string(m + 1) + " " + NulProblem(member));
      member = platform::AbsoluteFrom(result.directory, member);
    }
    std::vector<bool> links;
    if (const auto kinds = (*groups)[g].find("kinds"); kinds != (*groups)[g].end()) {
      if (!kinds->is_array() || kinds->size() != members->size())
        Bad(named, "group " + std::to_string(g + 1) + " has not one kind for each member");
      for (const nlohmann::json& kind : *kinds) {
        if (kind != "file" && kind != "link")
          Bad(named, "group " + std::to_string(g + 1) + " names a kind that is neither \"file\" nor \"link\"");
        links.push_back(kind == "link");
      }
    }
    result.groups.push_back(std::move(*members));
    result.links.push_back(std::move(links));
  }
}

}  // namespace

TReadReport ReadReport(const std::string& path) {
  platform::FileContents text;
  std::string input;
  const std::string_view bytes = ReportBytes(path, text, input);
  const std::string named = path == "-" ? "the standard input" : path;
  const nlohmann::json report = nlohmann::json::parse(bytes, nullptr, false);
  CheckFormat(report, named);
  TReadReport result;
  ReadRoot(report, named, result);
  ReadSectionsAndOptions(report, named, result);
  ReadGroups(report, named, result);
  return result;
}

}  // namespace pchdupes
