/*
 * Writes the report files dump.txt, errors.txt and out.txt. A ReportWriter collects text in a
 * buffer, writes it to a temporary file beside the report whenever a megabyte has gathered, and on
 * Commit flushes, closes and moves the temporary file into the report's place. Every line ends in
 * CRLF, and paths pass through AppendReportForm so that control characters are escaped. ReportSink
 * builds Line and PathLine from Text; ReportWriter overrides them to append straight to its
 * buffer. The calls go: construct, write, then Commit, after which no further write may follow.
 */
#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <vector>

#include "base/errors.h"
#include "base/paths.h"
#include "platform/files.h"

namespace pchdupes {

namespace {
// One MiB. The size is checked after each append, so the buffer may run past it by one append
// before it is written.
constexpr std::size_t kFlushAt = 1 << 20;
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

ReportWriter::ReportWriter(std::string path) : path_(std::move(path)) {
  platform::TempFile temp = platform::CreateTempFileBeside(path_);
  file_ = temp.file;
  tempPath_ = std::move(temp.path);
  // The temporary file exists from construction on, so a writer that is never committed must still
  // be destroyed to remove it.
  buffer_.reserve(kFlushAt + 4096);
}

// Commit sets file_ to null, so only an uncommitted or failed writer closes and removes its
// temporary file here.
ReportWriter::~ReportWriter() {
  if (file_ != nullptr) {
    std::fclose(file_);
    platform::RemoveFile(tempPath_);
  }
}

void ReportWriter::Line(std::string_view text) {
  buffer_.append(text);
  buffer_.append(kLineEnd);
  if (buffer_.size() >= kFlushAt) Flush();
}

void ReportWriter::Text(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kFlushAt) Flush();
}

// The prefix is only buffered; Line then adds the text and the line end and makes the size check
// for both.
void ReportWriter::Line(std::string_view prefix, std::string_view text) {
  buffer_.append(prefix);
  Line(text);
}

void ReportWriter::Flush() {
  if (buffer_.empty()) return;
  // A short write throws through Fail. The buffer is kept, and file_ stays set, so the destructor
  // removes the temporary file.
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) Fail(errno);
  buffer_.clear();
}

void ReportWriter::Commit() {
  Flush();
  if (std::fflush(file_) != 0) Fail(errno);
  // file_ is cleared before fclose so that, whether fclose fails or succeeds, the destructor never
  // closes the file a second time. A failed fclose removes the temporary file here instead.
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    const int error = errno;
    platform::RemoveFile(tempPath_);
    throw EInOutError("Cannot write", path_, platform::ErrorText(error));
  }
  // If the move fails, the temporary file is removed and the error goes on up, leaving any earlier
  // report as it was.
  try {
    platform::ReplaceFile(tempPath_, path_);
  } catch (...) {
    platform::RemoveFile(tempPath_);
    throw;
  }
}

void ReportWriter::Fail(int error) {
  // An errno of 0 becomes EIO, so the message always carries a reason.
  throw EInOutError("Cannot write", path_, platform::ErrorText(error != 0 ? error : EIO));
}

void AppendReportForm(std::string& out, std::string_view path) {
  auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  // Most paths hold no control character and are copied in one piece.
  if (std::none_of(path.begin(), path.end(), isControl)) {
    out.append(path);
    return;
  }
  for (char c : path) {
    if (!isControl(c)) {
      out.push_back(c);
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Other control bytes become \x and two upper-case hex digits: 0x1B gives \x1B, 0x7F gives
      // \x7F.
      default: {
        constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
      }
    }
  }
}

std::string ReportForm(std::string_view path) {
  std::string form;
  AppendReportForm(form, path);
  return form;
}

// The escaped path goes straight into the buffer; Line("") then adds the line end and makes the
// size check.
void ReportWriter::PathLine(std::string_view prefix, std::string_view path) {
  buffer_.append(prefix);
  AppendReportForm(buffer_, path);
  Line("");
}

// These base versions build everything from Text, so a sink needs only Text and Commit of its own.
void ReportSink::Line(std::string_view text) {
  Text(text);
  Text(kLineEnd);
}

void ReportSink::Line(std::string_view prefix, std::string_view text) {
  Text(prefix);
  Line(text);
}

void ReportSink::PathLine(std::string_view prefix, std::string_view path) {
  Line(prefix, ReportForm(path));
}

// The writer's temporary file is created here, before anything is written.
std::unique_ptr<ReportSink> FolderReports::Open(std::string_view fileName) {
  return std::make_unique<ReportWriter>(ReportPath(folder_, fileName));
}

void FolderReports::Remove(std::string_view fileName) {
  const std::string path = ReportPath(folder_, fileName);
  const platform::FileStatus status = platform::LinkStatus(path);
  // A missing entry and a folder are both left alone without error.
  if (!status.exists || status.kind == platform::EntryKind::Directory) return;
  platform::RemoveFile(path);
  // Removal is checked by looking again, since the path must be gone for the new run.
  if (platform::LinkStatus(path).exists) throw EInOutError("Cannot remove the old report", path, "");
}

template <class List>
void WritePathList(ReportSink& out, const List& list) {
  for (const auto& entry : list) out.PathLine("", PathOf(entry));
}

// The template is defined in this file, so the two list types used elsewhere are instantiated
// here.
template void WritePathList<TPatchList>(ReportSink&, const TPatchList&);
template void WritePathList<TErrorList>(ReportSink&, const TErrorList&);

namespace {

// The path of every member of every group in report form, group after group.
// The members of a group lie far apart in the list and in memory, and every
// block of a group names them all again: made once, in one piece, the lines
// are then copied from one place.
class MemberLines {
public:
  // text_ holds every member's report form back to back, with no separators; ends_ holds the end
  // offset of each in order; firsts_ holds the index in ends_ of each group's first member.
  // Example: group 0 with "ab" and "cde", then group 1 with "f", gives text "abcdef", ends [2, 5,
  // 6] and firsts [0, 2].
  MemberLines(const TPatchList& patches, const DuplicateGroups& groups) {
    firsts_.reserve(groups.GroupCount());
    ends_.reserve(groups.MemberCount());
    for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
      firsts_.push_back(ends_.size());
      for (std::uint32_t m : groups.Group(g)) {
        AppendReportForm(text_, patches[m].Path());
        ends_.push_back(text_.size());
      }
    }
  }
  // The line of the k-th member of group g.
  std::string_view Line(std::size_t g, std::size_t k) const {
    const std::size_t n = firsts_[g] + k;
    // The very first line starts at offset 0. Example above: Line(1, 0) gives n = 2, begin =
    // ends_[1] = 5, and length 1, so "f".
    const std::size_t begin = n == 0 ? 0 : ends_[n - 1];
    return std::string_view(text_).substr(begin, ends_[n] - begin);
  }

private:
  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> firsts_;  // where each group's lines begin in ends_
};

}  // namespace

void WriteDuplicateBlocks(ReportSink& out, const TPatchList& patches, const DuplicateGroups& groups, bool fast,
                          const std::function<void(std::size_t, std::size_t)>& afterBlock) {
  const MemberLines lines(patches, groups);
  // Blocks come in list order: each patch with a group gets its own block.
  for (std::size_t i = 0; i < patches.Count(); ++i) {
    const std::uint32_t g = groups.GroupOf(i);
    if (g == DuplicateGroups::kNoGroup) continue;
    const std::span<const std::uint32_t> members = groups.Group(g);
    // lower_bound needs each group's members in ascending position order; the result is this
    // patch's index within its group.
    const auto self =
        static_cast<std::size_t>(std::lower_bound(members.begin(), members.end(), static_cast<std::uint32_t>(i)) -
                                 members.begin());
    // `last` is the last member the block names. In normal mode with group {2, 5, 9}, i = 9 ends
    // on 5 and i = 2 ends on 9.
    std::size_t last = i;
    if (fast) {
      // The first later duplicate: the member after this one.
      if (self + 1 == members.size()) continue;
      out.Line("");
      out.Line(lines.Line(g, self));
      out.Line(kDuplicateIndent, lines.Line(g, self + 1));
      last = members[self + 1];
    } else {
      out.Line("");
      out.Line(lines.Line(g, self));
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (k == self) continue;
        out.Line(kDuplicateIndent, lines.Line(g, k));
        last = members[k];
      }
    }
    // An empty afterBlock is skipped.
    if (afterBlock) afterBlock(i, last);
  }
}

std::string ReportPath(std::string_view folder, std::string_view fileName) {
  // With no folder the report name stands alone, relative to the working folder.
  return folder.empty() ? std::string(fileName) : JoinPath(folder, fileName);
}

}  // namespace pchdupes
