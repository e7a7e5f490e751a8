/*
 * Hands a patch file or the report folder to the Windows shell and turns each outcome into one
 * status sentence for the caller to show. OpenPatch and ShowPatchInExplorer first check through
 * platform::Status that the file still exists. If it does not, they return the "no longer there"
 * text instead of calling the shell. The clipboard copy and the report folder skip that check.
 * Paths arrive as UTF-8, are widened for the W APIs, and are shown through VisibleText.
 */
#include "patch_actions.h"

#include <shellapi.h>

#include <cstring>

#include "platform/files.h"
#include "report/visible_text.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

// ShellExecuteW says it succeeded with a value above 32.
bool Opened(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; }

// Whether a patch is still on the disk; `said` tells when it is not.
bool StillThere(const std::string& path, std::string& said) {
  if (platform::Status(path).exists) return true;
  said = VisibleText(path) + " is no longer there: it was moved or deleted after the run.";
  return false;
}

}  // namespace

std::string OpenPatch(HWND owner, const std::string& path) {
  std::string said;
  if (!StillThere(path, said)) return said;
  // The "open" verb on the file itself starts whatever program its type is registered to; any
  // return of 32 or less gives the no-program text.
  const bool opened = Opened(::ShellExecuteW(owner, L"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return (opened ? "Opened " : "Windows has no program to open ") + VisibleText(path) + ".";
}

std::string ShowPatchInExplorer(HWND owner, const std::string& path) {
  std::string said;
  if (!StillThere(path, said)) return said;
  // Explorer's /select, switch opens the parent folder with the file selected. The quotes keep a
  // path with spaces or commas as one argument, e.g. /select,"C:\p\a b.pch".
  const std::wstring select = L"/select,\"" + Wide(platform::AbsolutePath(path)) + L"\"";
  const bool opened =
      Opened(::ShellExecuteW(owner, L"open", L"explorer.exe", select.c_str(), nullptr, SW_SHOWNORMAL));
  return (opened ? "Showed " : "Explorer could not show ") + VisibleText(path) + ".";
}

std::string CopyPatchPath(HWND owner, const std::string& path) {
  const std::wstring whole = Wide(platform::AbsolutePath(path));
  // OpenClipboard fails while another window holds the clipboard open; nothing is emptied then.
  if (!::OpenClipboard(owner)) return "The clipboard is in use by another program.";
  ::EmptyClipboard();
  // The terminating null is copied too: a 10-character path takes (10 + 1) * 2 = 22 bytes.
  const std::size_t bytes = (whole.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool copied = false;
  if (memory != nullptr) {
    std::memcpy(::GlobalLock(memory), whole.c_str(), bytes);
    ::GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
    // failure.
    copied = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!copied) ::GlobalFree(memory);
  }
  ::CloseClipboard();
  // The message shows the absolute path exactly as copied, converted back to UTF-8.
  return copied ? "Copied " + Utf8(whole) + " to the clipboard." : std::string("The path could not be copied.");
}

std::string OpenReportFolder(HWND owner, const std::string& folder) {
  const bool opened = Opened(::ShellExecuteW(owner, L"open", Wide(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return (opened ? "Opened the report folder " : "Windows could not open the report folder ") + VisibleText(folder) +
         ".";
}

}  // namespace pchdupes::win32
