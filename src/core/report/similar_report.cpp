/*
 * Formats the groups of similar patches into the lines of similar.txt, and into a summary clause
 * for large groups. WriteSimilarBlocks builds each line's prefix from SimilarMemberText, which
 * uses DistanceText, and hands the path to the sink's PathLine. LargeSimilarGroupsText counts the
 * oversized groups and names the first path of at most kLargeGroupsNamed of them.
 */
#include "report/similar_report.h"

namespace pchdupes {

// Distances above kMaxShownDistance are capped in the text, and a distance of exactly 1 takes the
// singular.
std::string DistanceText(std::uint32_t lines) {
  if (lines > kMaxShownDistance) return "(more than " + std::to_string(kMaxShownDistance) + " lines)";
  return "(" + std::to_string(lines) + (lines == 1 ? " line)" : " lines)");
}

std::string SimilarMemberText(const SimilarGroup& group, std::size_t k) {
  const SimilarGroupMember& member = group.members[k];
  std::string text = std::to_string(k + 1) + ". ";
  if (k == group.kept) {
    text += "(kept";
  } else {
    text += DistanceText(member.lines);
    // The closing parenthesis is dropped so that a copy note can follow inside it: "(3 lines)"
    // becomes "(3 lines", then ", copy of 2)" is added for copyOf 1.
    text.pop_back();
  }
  if (member.copyOf >= 0) text += ", copy of " + std::to_string(member.copyOf + 1);
  return text + ")";
}

void WriteSimilarBlocks(ReportSink& out, const TPatchList& patches, const SimilarPatches& similar,
                        const std::function<void(std::size_t, std::size_t)>& afterBlock) {
  std::string prefix;
  for (const SimilarGroup& group : similar.groups) {
    out.Line("");
    for (std::size_t k = 0; k < group.members.size(); ++k) {
      prefix = kDuplicateIndent;
      prefix += SimilarMemberText(group, k);
      prefix += ' ';
      out.PathLine(prefix, patches[group.members[k].position].Path());
    }
    // afterBlock receives the positions of the group's first and last members.
    if (afterBlock) afterBlock(group.members.front().position, group.members.back().position);
  }
}

std::string LargeSimilarGroupsText(const TPatchList& patches, const SimilarPatches& similar,
                                   const std::function<std::string(std::string_view)>& pathForm) {
  std::size_t large = 0;
  std::string named;
  for (const SimilarGroup& group : similar.groups) {
    if (group.members.size() <= kLargeSimilarGroup) continue;
    // A few paths tell where to look; a list of every one would bury the line.
    if (large < kLargeGroupsNamed) {
      named += large == 0 ? ": " : ", ";
      const std::string& path = patches[group.members.front().position].Path();
      named += pathForm ? pathForm(path) : path;
    }
    ++large;
  }
  if (large == 0) return {};
  std::string text = " (" + std::to_string(large) + " of more than " + std::to_string(kLargeSimilarGroup) +
                     " patches" + named;
  // With four large groups, three paths are named and ", ..." stands for the rest.
  if (large > kLargeGroupsNamed) text += ", ...";
  return text + ")";
}

}  // namespace pchdupes
