// Paths as the file system has them (bytes, not always valid UTF-8) and as
// the window shows them and hands them to the desktop.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace pchdupes::results {

// The path as text for the screen. Bytes that are not valid in the local
// encoding show as replacement characters, so this text cannot always be
// turned back into the path: keep the bytes for anything that touches the file.
QString DisplayPath(const QByteArray& path);

// The path as the window shows it to be read: DisplayPath with control
// characters and bidirectional controls written as visible escapes, so that
// no name can reorder or break the text around it. For the screen only.
QString VisibleText(const QByteArray& path);

// A file: URL naming exactly these bytes. It is QUrl::fromLocalFile of the
// display text whenever that text round-trips, and otherwise carries the
// bytes percent-encoded.
QUrl FileUrl(const QByteArray& path);

// The folder that holds the path: everything before its last separator, or
// "/" for a file in the root. A path without a separator is in ".".
QByteArray ContainingFolder(const QByteArray& path);

// Whether something exists at the path (a broken link does not).
bool PathExists(const QByteArray& path);

}  // namespace pchdupes::results
