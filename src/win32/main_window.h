// The program's working window on Windows, in plain Win32 controls: the root
// folder, the options, the sixteen section boxes with their All and None,
// the run with its status lines and progress bar, and the way to the About
// box, and "Results ..." after a run. What it decides is in
// app::MainWindowModel; this class shows it.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "main_window_model.h"
#include "import_window.h"
#include "results_window.h"

namespace pchdupes::win32 {

class AboutBox;

class MainWindow : private app::MainWindowView {
public:
  explicit MainWindow(HINSTANCE instance, AboutBox& about);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Makes the window, hidden; false when the system refuses.
  bool Create();
  void Show(int show);
  HWND Window() const { return window_; }

  // Registers the window class; once per program.
  static bool Register(HINSTANCE instance);

  // Opens the import of the pack the program was started with, if its
  // arguments (without its name) are one archive.
  void OpenStartingPack(const std::vector<std::string>& arguments);

  // Runs the message loop until the window is gone.
  int Run();

private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void CreateControls();
  // Places every control and sets the font for the window's current DPI.
  void Layout(UINT dpi);
  // At start: into the monitor's work area when the place given runs past it.
  void FitIntoWorkArea();
  // A drop from Explorer, which this frees.
  void Drop(HDROP drop);
  void Command(int id, int code, HWND control);
  void Browse();
  void PressEnter();
  void OpenResults();
  // "Import a pack ...", with `pack` when one was dropped or given.
  void OpenImport(const std::string& pack);
  // What the worker posted, run on this thread.
  void RunPosted(LPARAM call);
  HWND Item(int id) const { return ::GetDlgItem(window_, id); }
  void SetItemText(int id, const std::string& text);

  // What the model shows.
  void ShowStatus(const std::string& line) override;
  void ShowPair(const std::string& first, const std::string& second) override;
  void ShowProgress(const SearchProgress& progress) override;
  void ShowRunning(bool running) override;
  bool AskToGoAhead(const std::string& question) override;
  void ShowFailure(const std::string& message) override;
  void RunEnded() override;

  HINSTANCE instance_;
  AboutBox& about_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = 96;
  bool marquee_ = false;
  app::MainWindowModel model_;
  // Made with the first "Results ...", and kept: Undo stays at hand through
  // later runs.
  ResultsWindow results_;
  // Made with the first import, and kept, as Results is.
  ImportWindow import_;
};

}  // namespace pchdupes::win32
