// What the Results window does with a patch's file, and with the report
// folder, through the shell: open it, show it in Explorer, put its path on
// the clipboard. Each returns what the status line then says.
#pragma once

#include <windows.h>

#include <string>

namespace pchdupes::win32 {

// A patch that was moved or deleted after the run is not handed to the
// shell: the text says it is gone.
std::string OpenPatch(HWND owner, const std::string& path);
std::string ShowPatchInExplorer(HWND owner, const std::string& path);
// The whole path, as Explorer would write it.
std::string CopyPatchPath(HWND owner, const std::string& path);
std::string OpenReportFolder(HWND owner, const std::string& folder);

}  // namespace pchdupes::win32
