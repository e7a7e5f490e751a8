// The report files: dump.txt, errors.txt and out.txt.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "find/duplicates.h"
#include "find/sorted_list.h"
#include "report/report_sink.h"

namespace pchdupes {

inline constexpr std::string_view kDumpFileName = "dump.txt";
inline constexpr std::string_view kErrorsFileName = "errors.txt";
inline constexpr std::string_view kOutFileName = "out.txt";
inline constexpr std::string_view kAbortedLine = "*** *** ABORTED *** ***";
inline constexpr std::string_view kDuplicateIndent = "        ";

// One report file, written whole or not at all: the lines go to a temporary
// file beside it, which takes the report's place on Commit. Until then an
// earlier report of the same name stays as it was; a writer destroyed without
// Commit leaves nothing behind. Failures throw EInOutError naming the report
// and the system's reason.
class ReportWriter final : public ReportSink {
public:
  explicit ReportWriter(std::string path);
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;
  ~ReportWriter() override;

  void Text(std::string_view text) override;
  void Line(std::string_view text) override;
  void Line(std::string_view prefix, std::string_view text) override;
  void PathLine(std::string_view prefix, std::string_view path) override;
  void Commit() override;

  const std::string& Path() const { return path_; }

private:
  void Flush();
  [[noreturn]] void Fail(int error);

  std::string path_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

// The reports as files in a folder (ReportPath). A folder in a report's
// place is the user's, never an old report: Remove leaves it.
class FolderReports final : public ReportDestination {
public:
  explicit FolderReports(std::string folder) : folder_(std::move(folder)) {}
  std::unique_ptr<ReportSink> Open(std::string_view fileName) override;
  void Remove(std::string_view fileName) override;

private:
  std::string folder_;
};

// Writes every path of a list, in list order, one per line.
template <class List>
void WritePathList(ReportSink& out, const List& list);

// Writes the duplicate blocks of out.txt: in normal mode one block for every
// patch that has a duplicate, listing all the others of its group; in fast
// mode a block for every patch that has a later duplicate, listing the next
// one. `afterBlock` runs after each block with the pair it ended on.
void WriteDuplicateBlocks(ReportSink& out, const TPatchList& patches, const DuplicateGroups& groups, bool fast,
                          const std::function<void(std::size_t, std::size_t)>& afterBlock);

// How a path is written in every report: unchanged unless it holds a control
// character (bytes 0x00-0x1F and 0x7F), which is written as \n, \r, \t or
// \xHH, so that no name can break a report line or forge one.
std::string ReportForm(std::string_view path);
void AppendReportForm(std::string& out, std::string_view path);

// Where a report file of the given name goes in `folder` (which may or may
// not end in a separator).
std::string ReportPath(std::string_view folder, std::string_view fileName);

}  // namespace pchdupes
