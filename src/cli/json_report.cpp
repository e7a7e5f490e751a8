/*
 * Builds the JSON text of a finished search by hand, appending to one string: the root, the
 * recursive and fast options, the section words, the counts, each duplicate group as a list of
 * member paths, the files that failed to load and the unreadable folders. Every path goes through
 * AppendJsonString, which writes the report form of the text with quotes and backslashes escaped,
 * and writes each byte of an ill-formed UTF-8 sequence as an escaped hex code. AppendPaths lays a
 * list out one path per line and closes it two spaces left of its indent.
 */
#include "json_report.h"

#include <unicode/utf8.h>

#include <cstdio>

#include "command_line.h"
#include "report.h"
#include "section_words.h"

namespace pchdupes::cli {

namespace {

// Walks the report form one code point at a time with U8_NEXT, which moves i past the sequence it
// reads and sets c negative when those bytes are not well-formed UTF-8.
void AppendJsonString(std::string& out, std::string_view text) {
  const std::string form = ReportForm(text);
  out.push_back('"');
  const auto length = static_cast<int32_t>(form.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    // ICU's macro narrows ints inside; the values are bytes by construction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
    U8_NEXT(form.data(), i, length, c);
#pragma GCC diagnostic pop
    if (c < 0) {
      for (int32_t k = start; k < i; ++k) {
        char hex[8];
        // Each bad byte becomes a doubled backslash, an x and two hex digits, so a byte 0xFF reads
        // back from the JSON as the four characters \xFF.
        std::snprintf(hex, sizeof hex, "\\\\x%02X", static_cast<unsigned char>(form[static_cast<std::size_t>(k)]));
        out += hex;
      }
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else {
      // A valid code point other than a quote or backslash is copied as its own bytes, from start
      // up to the new i.
      out.append(form, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
  }
  out.push_back('"');
}

void AppendPaths(std::string& out, const auto& paths, std::string_view indent) {
  out += "[";
  bool first = true;
  for (const auto& path : paths) {
    out += first ? "\n" : ",\n";
    out += indent;
    AppendJsonString(out, path);
    first = false;
  }
  // An empty list stays "[]". Otherwise the closing bracket goes on its own line, two spaces left
  // of indent, so callers must pass an indent of at least two spaces.
  if (!first) {
    out += "\n";
    out += indent.substr(0, indent.size() - 2);
  }
  out += "]";
}

std::string Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string JsonReport(const Options& options, const TSearch& search) {
  const TSearchResult& result = search.Result();
  const TPatchList& patches = search.PatchList();
  std::string out = "{\n  \"root\": ";
  AppendJsonString(out, options.root);
  out += ",\n  \"options\": {\"recursive\": " + Bool(options.recursive) + ", \"fast\": " + Bool(options.fast) + "},\n";
  out += "  \"sections\": [";
  bool first = true;
  for (std::string_view word : SectionWordsOf(options.sections)) {
    out += first ? "\"" : ", \"";
    out += word;
    out += "\"";
    first = false;
  }
  out += "],\n";
  out += "  \"counts\": {\"patches\": " + std::to_string(patches.Count()) +
         ", \"errors\": " + std::to_string(search.ErrorList().Count()) +
         ", \"unreadable_folders\": " + std::to_string(search.UnreadableFolders().Count()) +
         ", \"groups\": " + std::to_string(result.Groups.GroupCount()) +
         ", \"patches_with_duplicates\": " + std::to_string(result.Groups.MemberCount()) + "},\n";
  out += "  \"groups\": [";
  // Each group holds positions in the patch list; they become paths here, in the group's own
  // order.
  for (std::size_t g = 0; g < result.Groups.GroupCount(); ++g) {
    out += g == 0 ? "\n    " : ",\n    ";
    std::vector<std::string_view> members;
    for (std::uint32_t position : result.Groups.Group(g)) members.push_back(patches[position].Path());
    out += "{\"members\": ";
    AppendPaths(out, members, "        ");
    out += "}";
  }
  // This mirrors AppendPaths: no groups gives "[]", and otherwise the bracket closes on its own
  // line.
  out += result.Groups.GroupCount() > 0 ? "\n  ],\n" : "],\n";
  out += "  \"errors\": ";
  AppendPaths(out, search.ErrorList(), "    ");
  out += ",\n  \"unreadable_folders\": ";
  AppendPaths(out, search.UnreadableFolders(), "    ");
  out += "\n}\n";
  return out;
}

}  // namespace pchdupes::cli
