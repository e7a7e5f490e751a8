/*
 * Reads a JSON report back into a TReadReport, and refuses any report it cannot act on by throwing
 * EBadReport. ReadReport takes the bytes from a file or from the standard input and parses them
 * without exceptions. It then runs CheckFormat before any field is read, so the later steps may
 * assume a top-level object of a readable format version. The steps fill one shared TReadReport in
 * turn, and ReadRoot must come before the group readers, because ReadMembers makes each member
 * absolute from the result.directory that ReadRoot sets. Messages name the report, and the group
 * and member at fault counted from 1.
 */
#include "report/report_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <iterator>

#include "base/errors.h"
#include "compare/similar_patches.h"
#include "platform/files.h"
#include "read/section_words.h"
#include "report/json_report.h"
#include "report/json_text.h"
#include "report/report.h"

namespace pchdupes {

namespace {

// Stops the build when the format this version writes falls outside the range the reader accepts,
// so a report of the written format is not refused for its version.
static_assert(kJsonReportVersion >= kOldestReadReportVersion && kJsonReportVersion <= kNewestReadReportVersion,
              "the reader reads the reports this version writes");

// Each refusal goes through here, with the report's name in ReportForm leading the message; being
// noreturn, no caller continues past a Bad call.
[[noreturn]] void Bad(const std::string& path, const std::string& why) {
  throw EBadReport(ReportForm(path) + ": " + why);
}

// Why a path of the report cannot be acted on, for the message; the path
// as the report has it, so that it can be found there.
std::string NulProblem(const std::string& path) {
  // The display form of the path is written as a JSON string, so the message shows it quoted and
  // escaped.
  std::string shown;
  AppendJsonString(shown, Utf8ForDisplay(path));
  return "holds a NUL byte, which no file name can hold: " + shown;
}

// The report's text: the file's, or the standard input's for "-". `text`
// and `input` hold the bytes the view returned looks at.
std::string_view ReportBytes(const std::string& path, platform::FileContents& text, std::string& input) {
  // The standard input is read to its end into `input`; only a stream in the bad state is refused,
  // and reaching the end of input is not.
  if (path == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) Bad("the standard input", "cannot be read");
    return input;
  }
  // Through the platform unit, which takes every name (a stream would read
  // one in the ANSI code page on Windows) and never waits on a FIFO.
  try {
    // The bytes are kept in `text`, which the caller owns, so the returned view stays valid for as
    // long as the caller keeps `text`.
    text = platform::ReadWholeFile(path);
  } catch (const EInOutError& e) {
    const TFailure& failure = e.Facts();
    // The platform's bare reason is used only when the failure is the plain read failure of this
    // very path with a reason given; otherwise the whole e.what() is kept, so no fact of the
    // failure is lost.
    const bool named = failure.action == "Cannot read" && failure.path == path && !failure.reason.empty();
    Bad(path, "cannot be read: " + (named ? failure.reason : std::string(e.what())));
  }
  return std::string_view(text.data.get(), text.size);
}

// Refuses what is not a report of this version.
void CheckFormat(const nlohmann::json& report, const std::string& named) {
  // Because parse ran with exceptions off, invalid text arrives as a discarded value; both that
  // value and a top level that is not an object are refused before find is called on them.
  if (report.is_discarded() || !report.is_object()) Bad(named, "not a JSON report of pchdupes (it is not valid JSON)");
  // Compared as JSON: a "format" of another type is another format, not a
  // type error out of the reader. Reports of earlier versions had none.
  if (const auto format = report.find("format"); format == report.end() || *format != "pchdupes report") {
    // A report with groups and sections but no format field is taken as one of an earlier version
    // and gets its own message; anything else without the right format is simply not a report.
    if (format == report.end() && report.contains("groups") && report.contains("sections"))
      Bad(named,
          "written by an earlier version of pchdupes, whose paths are not exact; run the search again with --json");
    Bad(named, "not a JSON report of pchdupes");
  }
  const auto version = report.find("format_version");
  // The version must be an integer in range, so 4, 3.0 or "3" are all refused; the message shows
  // the value as the report has it, via dump, or "unknown" when the value is absent.
  if (version == report.end() || !version->is_number_integer() || *version < kOldestReadReportVersion ||
      *version > kNewestReadReportVersion)
    Bad(named, "a report of another version of pchdupes (format " +
                  (version == report.end() ? std::string("unknown") : version->dump()) + "; this one reads formats " +
                  std::to_string(kOldestReadReportVersion) + " to " + std::to_string(kNewestReadReportVersion) + ")");
}

// True only for a string of exactly 32 hex digits in either case; ReadDigests lowers the case
// afterwards.
bool IsDigestText(const nlohmann::json& digest) {
  if (!digest.is_string()) return false;
  const std::string& text = digest.get_ref<const std::string&>();
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// `what`'s list under `key`, one entry for each of `count` members, each
// checked by `read`; nothing when the field is missing.
template <class Read>
bool ReadEach(const nlohmann::json& group, const char* key, std::size_t count, const std::string& named,
              const std::string& what, const std::string& entries, Read read) {
  // Returns false only when the field is absent. A field of the wrong type or length, or any entry
  // that `read` rejects, ends in Bad, so a true return means every member had one accepted entry.
  // `read` gets each entry with its member index and may store it.
  const auto list = group.find(key);
  if (list == group.end()) return false;
  if (!list->is_array() || list->size() != count)
    Bad(named, what + " has not one " + entries + " for each member");
  for (std::size_t m = 0; m < count; ++m)
    if (!read((*list)[m], m))
      Bad(named, what + ", member " + std::to_string(m + 1) + ": not a " + entries + ": " + (*list)[m].dump());
  return true;
}

// A group's members, made absolute: two or more paths, none with a NUL.
std::vector<std::string> ReadMembers(const nlohmann::json& group, const std::string& named, const std::string& what,
                                     const TReadReport& result) {
  // An absent or unreadable list, a group that is not an object, and a list of fewer than two
  // paths all get the same refusal.
  std::optional<std::vector<std::string>> members = ReadJsonPathList(group, "members");
  if (!group.is_object() || !members || members->size() < 2) Bad(named, what + " is not a list of two or more paths");
  for (std::size_t m = 0; m < members->size(); ++m) {
    std::string& member = (*members)[m];
    // The NUL check runs on the path as the report gives it, before AbsoluteFrom, so the message
    // shows it in that form.
    if (HoldsNul(member)) Bad(named, what + ", member " + std::to_string(m + 1) + " " + NulProblem(member));
    // Relative members are resolved against the working folder that ReadRoot stored, which is why
    // ReadRoot must run first.
    member = platform::AbsoluteFrom(result.directory, member);
  }
  return std::move(*members);
}

// Gives an empty vector when the report has no kinds, and callers keep that as the sign that the
// report does not say; otherwise there is one bool per member, true for a link.
std::vector<bool> ReadKinds(const nlohmann::json& group, const std::string& named, const std::string& what,
                            std::size_t count) {
  std::vector<bool> links;
  if (const auto kinds = group.find("kinds"); kinds != group.end()) {
    if (!kinds->is_array() || kinds->size() != count) Bad(named, what + " has not one kind for each member");
    for (const nlohmann::json& kind : *kinds) {
      // The kinds are compared as JSON, so a kind that is not a string is refused as an unknown
      // kind rather than raising a type error.
      if (kind != "file" && kind != "link") Bad(named, what + " names a kind that is neither \"file\" nor \"link\"");
      links.push_back(kind == "link");
    }
  }
  return links;
}

// Empty when the field is absent; otherwise it holds every member's digest in lower case.
std::vector<std::string> ReadDigests(const nlohmann::json& group, const std::string& named, const std::string& what,
                                     std::size_t count) {
  std::vector<std::string> digests;
  ReadEach(group, "digests", count, named, what, "digest", [&](const nlohmann::json& digest, std::size_t) {
    if (!IsDigestText(digest)) return false;
    // As DigestText writes them, for the checks that compare them.
    std::string text = digest.get<std::string>();
    for (char& c : text)
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    digests.push_back(std::move(text));
    return true;
  });
  return digests;
}

void ReadRoot(const nlohmann::json& report, const std::string& named, TReadReport& result) {
  const std::optional<std::string> directory = ReadJsonPath(report, "directory");
  const std::optional<std::string> root = ReadJsonPath(report, "root");
  // An absent root and an empty root get the same refusal.
  if (!root || root->empty()) Bad(named, "the root of the search is missing");
  if (HoldsNul(*root)) Bad(named, "the root of the search " + NulProblem(*root));
  if (directory && HoldsNul(*directory)) Bad(named, "the working folder of the search " + NulProblem(*directory));
  // Relative paths are the working folder's; without it they name nothing.
  if (!platform::IsAbsolutePath(*root) && (!directory || !platform::IsAbsolutePath(*directory)))
    Bad(named, "the working folder of the search is missing");
  // An absent working folder is stored as empty, which passes the check above only when the root
  // is absolute.
  result.directory = directory.value_or("");
  result.root = platform::AbsoluteFrom(result.directory, *root);
}

// Each section word must parse to a non-empty set; the sets are joined into result.sections, and
// the words are kept in their order.
void ReadSectionsAndOptions(const nlohmann::json& report, const std::string& named, TReadReport& result) {
  const auto sections = report.find("sections");
  if (sections == report.end() || !sections->is_array()) Bad(named, "the sections of the search are missing");
  for (const nlohmann::json& word : *sections) {
    std::string unknown;
    const std::optional<TSectionSet> slots =
        word.is_string() ? ParseSections(word.get<std::string>(), unknown) : std::nullopt;
    // "none" is refused by name, as is any word whose set has no bits.
    if (!word.is_string() || !slots || slots->Bits() == 0 || word == "none")
      Bad(named, "the sections of the search are not section words: " + word.dump());
    result.sectionWords.push_back(word.get<std::string>());
    // The bits are unioned: for example, words with bits 0b01 and 0b10 give 0b11.
    result.sections = TSectionSet(static_cast<std::uint16_t>(result.sections.Bits() | slots->Bits()));
  }
  // Since each accepted word adds at least one bit, the set can only be empty here when the list
  // itself is empty.
  if (result.sections.Empty())
    Bad(named, "the search compared no sections, so every patch in it counts as a duplicate of every other; "
              "such a report is not acted on");
  // "options" may be missing, and a value that is not an object is ignored; fast stays false
  // unless it is given as a boolean.
  if (const auto options = report.find("options"); options != report.end() && options->is_object()) {
    if (const auto fast = options->find("fast"); fast != options->end()) {
      if (!fast->is_boolean()) Bad(named, "the option \"fast\" is neither true nor false: " + fast->dump());
      result.fast = fast->get<bool>();
    }
  }
}

// The groups' members, made absolute, their kinds and their digests.
void ReadGroups(const nlohmann::json& report, const std::string& named, TReadReport& result) {
  const auto groups = report.find("groups");
  if (groups == report.end() || !groups->is_array()) Bad(named, "the groups are missing");
  for (std::size_t g = 0; g < groups->size(); ++g) {
    const std::string what = "group " + std::to_string(g + 1);
    std::vector<std::string> members = ReadMembers((*groups)[g], named, what, result);
    result.links.push_back(ReadKinds((*groups)[g], named, what, members.size()));
    result.digests.push_back(ReadDigests((*groups)[g], named, what, members.size()));
    result.groups.push_back(std::move(members));
  }
}

// Returns 0 when the key is absent, which callers read as not asked for. A present value must be
// an unsigned integer from 1 to `most`, so a 0 written in the report is refused rather than read
// as absent.
std::size_t ReadCountOption(const nlohmann::json& options, const char* key, std::size_t most,
                            const std::string& named) {
  const auto value = options.find(key);
  if (value == options.end()) return 0;
  if (!value->is_number_unsigned() || *value < 1 || *value > most)
    Bad(named, std::string("the option \"") + key + "\" is not a number from 1 to " + std::to_string(most) + ": " +
                   value->dump());
  return value->get<std::size_t>();
}

// The groups of similar patches, when the search looked for them. Each one
// is checked whole, though only reports that say what the search read can
// be acted on.
void ReadSimilarGroups(const nlohmann::json& report, const std::string& named, TReadReport& result) {
  // These options are read first, because whether similar_groups may or must appear depends on the
  // similar limit.
  if (const auto options = report.find("options"); options != report.end() && options->is_object()) {
    result.similarLines = ReadCountOption(*options, "similar", kMaxSimilarLines, named);
    result.similarShare = ReadCountOption(*options, "similar_share", 100, named);
  }
  const auto groups = report.find("similar_groups");
  // With no similar search, similar groups in the report contradict its options and are refused;
  // otherwise similarProblem records why there is nothing to act on, and similarGroups stays
  // empty.
  if (result.similarLines == 0) {
    if (groups != report.end()) Bad(named, "it has similar groups, but its options ask for no similar search");
    result.similarProblem = "the search did not look for similar patches (pchdupes ROOT --similar K --json FILE)";
    return;
  }
  if (groups == report.end() || !groups->is_array()) Bad(named, "the similar groups are missing");
  std::vector<TReadSimilarGroup> read;
  // This turns false as soon as one group lacks digests, and that single group withholds every
  // group.
  bool everyDigest = true;
  for (std::size_t g = 0; g < groups->size(); ++g) {
    const nlohmann::json& group = (*groups)[g];
    const std::string what = "similar group " + std::to_string(g + 1);
    TReadSimilarGroup similar;
    similar.members = ReadMembers(group, named, what, result);
    const std::size_t count = similar.members.size();
    // Distances are required; each must be unsigned and at most kMaxShownDistance + 1, a value
    // that DistanceText shows as more than kMaxShownDistance lines.
    if (!ReadEach(group, "lines", count, named, what, "distance", [&](const nlohmann::json& lines, std::size_t) {
          if (!lines.is_number_unsigned() || lines > kMaxShownDistance + 1) return false;
          similar.lines.push_back(lines.get<std::uint32_t>());
          return true;
        }))
      Bad(named, what + " has no distances");
    similar.links = ReadKinds(group, named, what, count);
    similar.digests = ReadDigests(group, named, what, count);
    // copy_of is optional. A null marks a member that is no copy and is stored as -1, while an
    // index must name another member: in a group of 3, index 3, or member 1 naming 1, is refused.
    ReadEach(group, "copy_of", count, named, what, "copy index", [&](const nlohmann::json& of, std::size_t m) {
      if (of.is_null()) {
        similar.copyOf.push_back(-1);
        return true;
      }
      if (!of.is_number_unsigned() || of >= count || of == m) return false;
      similar.copyOf.push_back(of.get<std::int32_t>());
      return true;
    });
    // kept stays 0 when absent; a kept value that is present must name a member.
    if (const auto kept = group.find("kept"); kept != group.end()) {
      if (!kept->is_number_unsigned() || *kept >= count)
        Bad(named, what + ": the kept member " + kept->dump() + " is not one of its " + std::to_string(count));
      similar.kept = kept->get<std::size_t>();
    }
    // From format 3 on, digests, kinds, copies and kept are all required; groups of format 2 may
    // lack them.
    if (result.version >= 3 && (similar.digests.empty() || similar.links.empty() || similar.copyOf.empty() ||
                                group.find("kept") == group.end()))
      Bad(named, what + " lacks its digests, kinds, copies or kept member");
    everyDigest = everyDigest && !similar.digests.empty();
    read.push_back(std::move(similar));
  }
  // The groups were still checked whole above; when any digest list is missing they are all
  // dropped, and only the reason is kept.
  if (!everyDigest) {
    result.similarProblem = "its format (" + std::to_string(result.version) +
                            ") does not say which bytes the search read, so its similar groups cannot be acted "
                            "on; run the search again with --similar and --json";
    return;
  }
  result.similarGroups = std::move(read);
}

}  // namespace

// The bytes live in `text` or `input` for the whole parse, which reads from the view over them.
TReadReport ReadReport(const std::string& path) {
  platform::FileContents text;
  std::string input;
  const std::string_view bytes = ReportBytes(path, text, input);
  const std::string named = path == "-" ? "the standard input" : path;
  const nlohmann::json report = nlohmann::json::parse(bytes, nullptr, false);
  CheckFormat(report, named);
  TReadReport result;
  // CheckFormat has shown format_version to be an integer in range, so get<int> reads it directly.
  result.version = report["format_version"].get<int>();
  ReadRoot(report, named, result);
  ReadSectionsAndOptions(report, named, result);
  ReadGroups(report, named, result);
  ReadSimilarGroups(report, named, result);
  return result;
}

}  // namespace pchdupes
