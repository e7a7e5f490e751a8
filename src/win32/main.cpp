// pchdupes-gui.exe: finds the patch files under a folder that duplicate one
// another on the sections the user picks, in a native Windows window.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "about_box.h"
#include "base/app_path.h"
#include "main_window.h"
#include "results_window.h"
#include "version_info.h"
#include "window_helpers.h"

namespace {

// The program's arguments after its own name, as UTF-8.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** given = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (given == nullptr) return arguments;
  for (int index = 1; index < count; ++index) arguments.push_back(pchdupes::win32::Utf8(given[index]));
  ::LocalFree(given);
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // Both are fixed before any window exists.
  pchdupes::AppPath();
  pchdupes::win32::VersionInfoValues versionInfo = pchdupes::win32::ReadOwnVersionInfo();

  // The logo is decoded through COM; the open-file dialog wants it too.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  ::InitCommonControlsEx(&controls);
  int status = 1;
  if (pchdupes::win32::MainWindow::Register(instance) && pchdupes::win32::AboutBox::Register(instance) &&
      pchdupes::win32::ResultsWindow::Register(instance)) {
    pchdupes::win32::AboutBox about(instance, std::move(versionInfo));
    pchdupes::win32::MainWindow main(instance, about);
    // The main window first, which makes it the program's main window; then
    // the About box, hidden. The main window shows once both are there.
    if (main.Create() && about.Create()) {
      main.Show(show);
      main.OpenStartingPack(Arguments());
      status = main.Run();
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return status;
}
