/*
 * Builds the JSON report by hand as one string, in a fixed order: format and version, folders,
 * options, section words, counts, duplicate groups, error and unreadable-folder lists, and, when
 * asked for, similar pairs and groups. Every path goes through the json_text.h writers, so a name
 * that is not UTF-8 also gets a base64 twin. Each group lists, parallel to its members, the digest
 * of each member's bytes and its kind as seen on disk when the report is written. Commas and line
 * breaks between entries are chosen from the entry's index, so the output is a single JSON object.
 */
#include "report/json_report.h"

#include "base/digest.h"
#include "platform/files.h"
#include "read/patch.h"
#include "read/section_words.h"
#include "report/json_text.h"

namespace pchdupes {

namespace {

std::string Bool(bool value) { return value ? "true" : "false"; }

// Collects the path of each entry in list order, reserving Count() places first.
template <class List>
std::vector<std::string_view> PathsOf(const List& list) {
  std::vector<std::string_view> paths;
  paths.reserve(list.Count());
  for (const auto& entry : list) paths.push_back(PathOf(entry));
  return paths;
}

// What each member was, so that acting on the report can tell a file
// replaced by a link (or a link by a file) since.
void AppendKinds(std::string& out, const std::vector<std::string_view>& members) {
  out += ", \"kinds\": [";
  for (std::size_t m = 0; m < members.size(); ++m) {
    // The kind is looked up on disk now, not taken from the search; anything that is not a link, a
    // missing path included, is written as "file".
    const bool link = platform::LinkStatus(std::string(members[m])).kind == platform::EntryKind::Link;
    out += (m == 0 ? "" : ", ") + std::string(link ? "\"link\"" : "\"file\"");
  }
  out += "]";
}

// The digest of each member's bytes as the search read them, so that acting
// on the report can tell a file that changed since.
template <class Positions>
void AppendDigests(std::string& out, const TPatchList& patches, const Positions& positions) {
  out += ", \"digests\": [";
  bool first = true;
  // One digest per position, in the order given, so the array lines up with the members written
  // from the same positions.
  for (const std::uint32_t position : positions) {
    out += first ? "\"" : ", \"";
    out += DigestText(patches[position].Patch->Digest);
    out += '"';
    first = false;
  }
  out += "]";
}

// Every pair the rule pairs, then the groups the pairs join, each member
// with its distance to the patch the group keeps and whose copy it is.
void AppendSimilar(std::string& out, const TPatchList& patches, const SimilarPatches& similar) {
  // Each pair names its two patches by path from their positions in the list, with the pair's line
  // count.
  out += ",\n  \"similar_pairs\": [";
  for (std::size_t k = 0; k < similar.pairs.size(); ++k) {
    const SimilarPair& pair = similar.pairs[k];
    out += k == 0 ? "\n    {" : ",\n    {";
    AppendJsonPathField(out, "a", patches[pair.a].Path());
    out += ", ";
    AppendJsonPathField(out, "b", patches[pair.b].Path());
    out += ", \"lines\": " + std::to_string(pair.lines) + "}";
  }
  // An empty array closes as "[]"; otherwise the bracket goes on its own line. Either way the
  // comma and line break before "similar_groups" follow.
  out += similar.pairs.empty() ? "],\n" : "\n  ],\n";
  out += "  \"similar_groups\": [";
  std::vector<std::string_view> members;
  std::vector<std::uint32_t> positions;
  for (std::size_t g = 0; g < similar.groups.size(); ++g) {
    out += g == 0 ? "\n    {" : ",\n    {";
    const SimilarGroup& group = similar.groups[g];
    members.clear();
    positions.clear();
    // The distances and copy-of indexes are gathered as comma-separated text while the members are
    // walked, so the four arrays stay in member order; a negative copyOf is written as null.
    std::string lines;
    std::string copyOf;
    for (const SimilarGroupMember& member : group.members) {
      members.push_back(patches[member.position].Path());
      positions.push_back(member.position);
      lines += (lines.empty() ? "" : ", ") + std::to_string(member.lines);
      copyOf += (copyOf.empty() ? "" : ", ") + (member.copyOf < 0 ? std::string("null") : std::to_string(member.copyOf));
    }
    AppendJsonPathList(out, "members", members, "        ");
    out += ", \"lines\": [" + lines + "]";
    AppendDigests(out, patches, positions);
    AppendKinds(out, members);
    out += ", \"copy_of\": [" + copyOf + "], \"kept\": " + std::to_string(group.kept) + "}";
  }
  out += similar.groups.empty() ? "]" : "\n  ]";
}

}  // namespace

// Dereferences every pointer of the input, so each must be set; `similar` is read only when
// similarLines is above 0.
std::string JsonReport(const JsonReportInput& input) {
  const TPatchList& patches = *input.patches;
  const DuplicateGroups& groups = *input.groups;
  std::string out = "{\n  \"format\": \"pchdupes report\",\n  \"format_version\": " +
                    std::to_string(kJsonReportVersion) + ",\n  ";
  AppendJsonPathField(out, "directory", input.directory);
  out += ",\n  ";
  AppendJsonPathField(out, "root", input.root);
  out += ",\n  \"options\": {\"recursive\": " + Bool(input.recursive) + ", \"fast\": " + Bool(input.fast);
  // The similar options appear only when similar patches were asked for, matching the similar
  // arrays at the end.
  if (input.similarLines > 0)
    out += ", \"similar\": " + std::to_string(input.similarLines) +
           ", \"similar_share\": " + std::to_string(input.similarShare);
  out += "},\n";
  out += "  \"sections\": [";
  bool first = true;
  // The chosen sections as single-slot words in slot order; a group word such as "poly" is written
  // as its five members.
  for (std::string_view word : SectionWordsOf(input.sections)) {
    if (!first) out += ", ";
    AppendJsonString(out, word);
    first = false;
  }
  out += "],\n";
  out += "  \"counts\": {\"patches\": " + std::to_string(patches.Count()) +
         ", \"errors\": " + std::to_string(input.errors->Count()) +
         ", \"unreadable_folders\": " + std::to_string(input.unreadableFolders->Count()) +
         ", \"groups\": " + std::to_string(groups.GroupCount()) +
         ", \"patches_with_duplicates\": " + std::to_string(groups.MemberCount()) + "},\n";
  out += "  \"groups\": [";
  std::vector<std::string_view> members;
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    out += g == 0 ? "\n    {" : ",\n    {";
    members.clear();
    for (std::uint32_t position : groups.Group(g)) members.push_back(patches[position].Path());
    AppendJsonPathList(out, "members", members, "        ");
    AppendDigests(out, patches, groups.Group(g));
    AppendKinds(out, members);
    // Duplicates only because there was nothing to compare: no sameness to act on.
    if (LacksEverySlot(*patches[groups.Group(g).front()].Patch, input.sections))
      out += ", \"all_compared_missing\": true";
    out += "}";
  }
  // An empty "groups" array closes inline; either way the comma and indent before "errors" follow.
  out += groups.GroupCount() > 0 ? "\n  ],\n  " : "],\n  ";
  AppendJsonPathList(out, "errors", PathsOf(*input.errors), "    ");
  out += ",\n  ";
  AppendJsonPathList(out, "unreadable_folders", PathsOf(*input.unreadableFolders), "    ");
  // Without a similar search the object ends after "unreadable_folders".
  if (input.similarLines > 0) AppendSimilar(out, patches, *input.similar);
  out += "\n}\n";
  return out;
}

}  // namespace pchdupes
