// Where the reports' text goes. The reports are written line by line into a
// sink; a search asks its destination for one sink per report, so that what
// runs the stages never names a file (the command line and the windows give
// a folder, a test may keep the text in memory).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pchdupes {

// One report. Nothing of it counts until Commit; a sink destroyed before
// then leaves no report behind. Every line ends with CR LF. Failures throw
// EInOutError.
class ReportSink {
public:
  virtual ~ReportSink() = default;

  // Text as it stands, no line end added.
  virtual void Text(std::string_view text) = 0;
  virtual void Line(std::string_view text);
  virtual void Line(std::string_view prefix, std::string_view text);
  // A line of `prefix` and a path in its report form (ReportForm).
  virtual void PathLine(std::string_view prefix, std::string_view path);
  virtual void Commit() = 0;
};

// The reports of one search, by file name (kOutFileName, ...).
class ReportDestination {
public:
  virtual ~ReportDestination() = default;
  virtual std::unique_ptr<ReportSink> Open(std::string_view fileName) = 0;
  // Takes away a report an earlier search left, which would otherwise pass
  // for this one's; nothing when there is none.
  virtual void Remove(std::string_view fileName) = 0;
};

}  // namespace pchdupes
