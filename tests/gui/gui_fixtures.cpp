/*
 * Builds the patch files and reads back the report files that the window tests use, and provides a
 * gate that holds a thread until the test releases it. PatchText fills one placeholder in a fixed
 * CR LF text. WriteFile makes any missing folders before it writes. ReportLines reverses the CR LF
 * joins. Gate pairs a mutex-guarded flag with a condition variable, so Wait returns only after
 * Open, whichever of the two runs first.
 */
#include "gui_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pchdupes::testing {

QString PatchText(const QString& modules) {
  // `modules` replaces %1 as it stands, so the caller's text sits in the first ModuleDump, right
  // after that section's count line.
  return QStringLiteral(
             "[Header]\r\nVersion=3.0\r\n0 127 0 127 2 0 0 1 600 2 1 1 1 1 1 1 1 1 1 1 1 1 1 \r\n[/Header]\r\n"
             "[ModuleDump]\r\n1 \r\n%1\r\n[/ModuleDump]\r\n[ModuleDump]\r\n0 \r\n[/ModuleDump]\r\n"
             "[CableDump]\r\n1 \r\n0 1 0 0 2 0 1 \r\n[/CableDump]\r\n[CableDump]\r\n0 \r\n[/CableDump]\r\n"
             "[ParameterDump]\r\n1 \r\n1 3 4 64 0 12 0 \r\n[/ParameterDump]\r\n[ParameterDump]\r\n0 \r\n"
             "[/ParameterDump]\r\n[NameDump]\r\n1 \r\n1 Osc\r\n[/NameDump]\r\n")
      .arg(modules);
}

QString RejectedPatchText() { return QStringLiteral("[Header]\r\nInfo=from another editor\r\n[/Header]\r\n"); }

QString WriteFile(const QTemporaryDir& root, const QString& relative, const QString& text) {
  const QString path = root.filePath(relative);
  // mkpath makes every missing level, so a path such as "Library/one.pch" works in an empty tree.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // qFatal ends the whole run, so no test goes on to check a file that was never written.
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(text.toUtf8());
  return path;
}

QStringList ReportLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  // One trailing CR LF is dropped before splitting, so "a\r\nb\r\n" gives ["a", "b"] with no empty
  // last line.
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  // Without this check an empty file would split into [""] instead of no lines.
  if (text.isEmpty()) return {};
  return text.split(QStringLiteral("\r\n"));
}

void Gate::Wait() {
  std::unique_lock lock(mutex_);
  // The predicate reads open_ under the lock, so an Open that comes before Wait is not lost, and a
  // spurious wakeup goes back to waiting.
  opened_.wait(lock, [this] { return open_; });
}

void Gate::Open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  // open_ stays true, so any later Wait returns at once.
  opened_.notify_all();
}

}  // namespace pchdupes::testing
