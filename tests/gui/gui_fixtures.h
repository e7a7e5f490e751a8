// Small helpers the window tests share: patch files in a temporary tree,
// report files read back, and a gate that holds a run at a known point.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace pchdupes::testing {

// A patch file in the usual layout whose poly area module dump is `modules`.
QString PatchText(const QString& modules);

// A file the reader rejects.
QString RejectedPatchText();

// Writes `text` at `relative` under `root`, making its folders; returns the
// full path.
QString WriteFile(const QTemporaryDir& root, const QString& relative, const QString& text);

// The lines of a report file (split at CR LF); empty when it is missing.
QStringList ReportLines(const QString& path);

// Holds the thread that calls Wait() until Open(). Once opened it stays
// open, so a test that fails half way never leaves a run stuck.
class Gate {
public:
  void Wait();
  void Open();
  ~Gate() { Open(); }

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace pchdupes::testing
