// "Move to folder ...": a small dialog that asks for the folder the marked
// patches go into, typed or picked with Browse. A dialog of its own, not the
// shell's folder picker, so that what it asks is plain controls.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace pchdupes::win32 {

// The folder chosen (UTF-8, as typed), or nothing when the user cancelled.
// `instance` holds the dialog's template; the dialog stands over `owner`.
// The field starts with `initial`; Browse opens on `browseFrom`.
std::optional<std::string> AskFolder(HINSTANCE instance, HWND owner, const std::wstring& caption,
                                     const std::string& initial, const std::string& browseFrom);

}  // namespace pchdupes::win32
