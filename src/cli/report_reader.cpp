/*
 * Loads a JSON report into a TReadReport. At the first thing that is wrong it throws EBadReport,
 * with the report's path in front of the reason. The checks run in order: the file can be read, it
 * parses as a JSON object, its format names this program, and its format version is exactly
 * kJsonReportVersion. Then the root and working folder, the section words, the fast option and the
 * groups are read. Relative paths in the report are made absolute against the recorded working
 * folder, so callers only see absolute paths.
 */
#include "report_reader.h"

#include <nlohmann/json.hpp>

#include "errors.h"
#include "json_report.h"
#include "json_text.h"
#include "platform.h"
#include "report.h"
#include "section_words.h"

namespace pchdupes::cli {

namespace {

// Never returns: every rejection of a report leaves through this throw.
[[noreturn]] void Bad(const std::string& path, const std::string& why) {
  throw EBadReport(ReportForm(path) + ": " + why);
}

}  // namespace

TReadReport ReadReport(const std::string& path) {
  // Through the platform unit, which takes every name (a stream would read
  // one in the ANSI code page on Windows) and never waits on a FIFO.
  platform::FileContents text;
  try {
    text = platform::ReadWholeFile(path);
  } catch (const EInOutError& e) {
    // The platform message names the path itself, so its prefix is cut and Bad does not repeat it.
    // For example, "Cannot read r.json: denied" becomes "r.json: cannot be read: denied".
    std::string why = e.what();
    const std::string named = "Cannot read " + path + ": ";
    if (why.starts_with(named)) why.erase(0, named.size());
    Bad(path, "cannot be read: " + why);
  }
  const nlohmann::json report =
      nlohmann::json::parse(std::string_view(text.data.get(), text.size), nullptr, false);
  if (report.is_discarded() || !report.is_object()) Bad(path, "not a JSON report of pchdupes (it is not valid JSON)");
  if (report.value("format", std::string()) != "pchdupes report") {
    // An object with groups and sections but no format marker is taken as a report from an earlier
    // version, and gets its own message.
    if (report.contains("groups") && report.contains("sections"))
      Bad(path, "written by an earlier version of pchdupes, whose paths are not exact; run the search again with --json");
    Bad(path, "not a JSON report of pchdupes");
  }
  const auto version = report.find("format_version");
  // The version must be an integer equal to kJsonReportVersion. A missing one is shown as unknown
  // and any other as its JSON text, so a quoted "2" fails the integer test and is shown with its
  // quotes.
  if (version == report.end() || !version->is_number_integer() || *version != kJsonReportVersion)
    Bad(path, "a report of another version of pchdupes (format " +
                  (version == report.end() ? std::string("unknown") : version->dump()) + "; this one reads format " +
                  std::to_string(kJsonReportVersion) + ")");

  TReadReport result;
  const std::optional<std::string> directory = ReadJsonPath(report, "directory");
  const std::optional<std::string> root = ReadJsonPath(report, "root");
  if (!root || root->empty()) Bad(path, "the root of the search is missing");
  // Relative paths are the working folder's; without it they name nothing.
  if (!platform::IsAbsolutePath(*root) && (!directory || !platform::IsAbsolutePath(*directory)))
    Bad(path, "the working folder of the search is missing");
  // directory stays empty when the report has none, which the check above allows only for an
  // absolute root.
  result.directory = directory.value_or("");
  auto absolute = [&](const std::string& p) { return platform::AbsoluteFrom(result.directory, p); };
  result.root = absolute(*root);

  const auto sections = report.find("sections");
  if (sections == report.end() || !sections->is_array()) Bad(path, "the sections of the search are missing");
  for (const nlohmann::json& word : *sections) {
    std::string unknown;
    const std::optional<TSectionSet> slots =
        word.is_string() ? ParseSections(word.get<std::string>(), unknown) : std::nullopt;
    // Rejects a value that is not a string, a word ParseSections refuses, a word that names no
    // section, and the word none itself.
    if (!word.is_string() || !slots || slots->Bits() == 0 || word == "none")
      Bad(path, "the sections of the search are not section words: " + word.dump());
    result.sectionWords.push_back(word.get<std::string>());
    // The sections are the union of every word's bits, while sectionWords keeps each word as
    // written, duplicates included.
    result.sections = TSectionSet(static_cast<std::uint16_t>(result.sections.Bits() | slots->Bits()));
  }
  if (result.sections.Empty())
    Bad(path, "the search compared no sections, so every patch in it counts as a duplicate of every other; "
              "such a report is not acted on");
  if (const auto options = report.find("options"); options != report.end() && options->is_object())
    result.fast = options->value("fast", false);

  const auto groups = report.find("groups");
  if (groups == report.end() || !groups->is_array()) Bad(path, "the groups are missing");
  for (std::size_t g = 0; g < groups->size(); ++g) {
    std::optional<std::vector<std::string>> members = ReadJsonPathList((*groups)[g], "members");
    // Groups are numbered from 1 in the message. A group whose member list ReadJsonPathList does
    // not yield, or that holds fewer than two paths, rejects the whole report.
    if (!members || members->size() < 2)
      Bad(path, "group " + std::to_string(g + 1) + " is not a list of two or more paths");
    for (std::string& member : *members) member = absolute(member);
    result.groups.push_back(std::move(*members));
  }
  return result;
}

}  // namespace pchdupes::cli
