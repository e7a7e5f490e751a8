// pchdupes-gui.exe driven as a user drives it, through its controls: the
// root typed into the edit, the boxes and buttons clicked with window
// messages, the texts read back. Each test starts a copy of the program in a
// folder of its own, where it writes its reports.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "control_ids.h"
#include "search/search.h"
#include "main_window_model.h"
#include "report/report.h"
#include "report/similar_report.h"
#include "section_choice.h"
#include "pack/pack_reader.h"
#include "stored_zip.h"
#include "test_tree.h"
#include "version_info.h"
#include "window_helpers.h"

using namespace pchdupes;
using namespace pchdupes::testing;
using pchdupes::win32::Wide;

namespace {

std::string Narrow(std::wstring_view text) { return win32::Utf8(text); }

constexpr auto kPatience = std::chrono::seconds(60);

// Waits until `done` holds; false when it did not within kPatience.
bool WaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The top-level windows of a process with a class name.
std::vector<HWND> WindowsOf(DWORD process, const wchar_t* windowClass) {
  struct Search {
    DWORD process;
    const wchar_t* windowClass;
    std::vector<HWND> found;
  } search{process, windowClass, {}};
  ::EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (owner == s.process && ::lstrcmpW(name, s.windowClass) == 0) s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Text(HWND window) {
  wchar_t text[4096] = {};
  ::SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

// The display's DPI the tests run at (96 is 100%).
int TestDpi() {
  const char* setting = std::getenv("PCHDUPES_TEST_DPI");
  return setting != nullptr ? std::atoi(setting) : 96;
}

// Nothing of a window is clipped at the display's DPI: the window lies on
// its monitor, each control on show inside the client area, and the text
// of each push button and check box fits its width in the dialog font.
void ExpectNothingClipped(HWND window) {
  const int dpi = TestDpi();
  const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
  RECT outer, client;
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
  EXPECT_GE(outer.left, monitor.rcMonitor.left);
  EXPECT_GE(outer.top, monitor.rcMonitor.top);
  EXPECT_LE(outer.right, monitor.rcMonitor.right);
  EXPECT_LE(outer.bottom, monitor.rcMonitor.bottom);

  HFONT font = win32::CreateDialogFont(8, static_cast<UINT>(dpi));
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  for (HWND item = ::GetWindow(window, GW_CHILD); item != nullptr; item = ::GetWindow(item, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(item)) continue;
    const std::string name = "\"" + Text(item) + "\" (" + std::to_string(::GetDlgCtrlID(item)) + ")";
    RECT place;
    ::GetWindowRect(item, &place);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_GE(place.left, 0) << name;
    EXPECT_GE(place.top, 0) << name;
    EXPECT_LE(place.right, client.right) << name;
    EXPECT_LE(place.bottom, client.bottom) << name;

    wchar_t windowClass[32] = {};
    ::GetClassNameW(item, windowClass, 32);
    if (::lstrcmpiW(windowClass, L"Button") != 0) continue;
    const LONG type = ::GetWindowLongW(item, GWL_STYLE) & BS_TYPEMASK;
    int room = place.right - place.left;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
      room -= scaled(6);  // the raised edge on either side
    } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
      room -= scaled(16);  // the box and the gap after it
    } else {
      continue;
    }
    std::wstring text = Wide(Text(item));
    std::erase(text, L'&');
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    EXPECT_LE(size.cx, room) << name;
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  ::DeleteObject(font);
}

const std::string kTwin = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");
const std::string kOtherPolyModules = PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");

// Every one-line edit of a window has the sunken edge of the system's edits,
// and the window has at least one: a flat field is lost in the face around it.
void ExpectOneLineEditsSunken(HWND window) {
  int edits = 0;
  for (HWND item = ::GetWindow(window, GW_CHILD); item != nullptr; item = ::GetWindow(item, GW_HWNDNEXT)) {
    wchar_t windowClass[32] = {};
    ::GetClassNameW(item, windowClass, 32);
    if (::lstrcmpiW(windowClass, L"Edit") != 0 || (::GetWindowLongW(item, GWL_STYLE) & ES_MULTILINE) != 0) continue;
    ++edits;
    EXPECT_NE(::GetWindowLongW(item, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0) << ::GetDlgCtrlID(item);
  }
  EXPECT_GE(edits, 1);
}

// The ids Tab visits from `start` round to it again, as a dialog's Tab goes.
std::vector<int> TabOrder(HWND window, HWND start) {
  std::vector<int> order;
  HWND at = start;
  do {
    order.push_back(::GetDlgCtrlID(at));
    at = ::GetNextDlgTabItem(window, at, FALSE);
  } while (at != nullptr && at != start && order.size() < 100);
  return order;
}

// Memory in another process, for the list view's messages that carry a
// pointer: the list reads and writes it in its own process.
class RemoteMemory {
public:
  RemoteMemory(DWORD process, std::size_t bytes)
      : process_(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process)),
        at_(::VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
    if (at_ == nullptr) throw std::runtime_error("no memory in the program: error " + std::to_string(::GetLastError()));
  }
  ~RemoteMemory() {
    ::VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
    ::CloseHandle(process_);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;
  void* At(std::size_t offset) const { return static_cast<char*>(at_) + offset; }
  void Write(const void* data, std::size_t bytes, std::size_t offset = 0) const {
    ::WriteProcessMemory(process_, At(offset), data, bytes, nullptr);
  }
  void Read(void* data, std::size_t bytes, std::size_t offset = 0) const {
    ::ReadProcessMemory(process_, At(offset), data, bytes, nullptr);
  }

private:
  HANDLE process_;
  void* at_;
};

// The text of the tooltip the program shows over `control`; empty where it
// has none.
std::string TipText(DWORD process, HWND control) {
  constexpr std::size_t kText = 2048;  // more than a tooltip copies out
  const RemoteMemory memory(process, 1024 + kText * sizeof(wchar_t));
  for (HWND tip : WindowsOf(process, TOOLTIPS_CLASSW)) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = ::GetAncestor(control, GA_ROOT);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = static_cast<wchar_t*>(memory.At(1024));
    memory.Write(&tool, sizeof tool);
    const wchar_t none = L'\0';
    memory.Write(&none, sizeof none, 1024);
    ::SendMessageW(tip, TTM_GETTEXTW, kText, reinterpret_cast<LPARAM>(memory.At(0)));
    std::wstring text(kText, L'\0');
    memory.Read(text.data(), (kText - 1) * sizeof(wchar_t), 1024);
    text.resize(std::wcslen(text.c_str()));
    if (!text.empty()) return Narrow(text);
  }
  return {};
}

// A status line that does not fit ends in an ellipsis, and its tooltip
// holds the whole line.
void ExpectEllipsisAndWholeTip(DWORD process, HWND label) {
  EXPECT_EQ(::GetWindowLongW(label, GWL_STYLE) & SS_ELLIPSISMASK, SS_ENDELLIPSIS);
  EXPECT_EQ(TipText(process, label), Text(label));
}

// A question belongs to the window it asks about and opens over it, not
// in the middle of the screen.
void ExpectOwnedAndOver(HWND box, HWND owner) {
  EXPECT_EQ(::GetWindow(box, GW_OWNER), owner);
  RECT place, over;
  ::GetWindowRect(box, &place);
  ::GetWindowRect(owner, &over);
  EXPECT_LE(std::abs((place.left + place.right) / 2 - (over.left + over.right) / 2), 2)
      << place.left << " " << over.left << " " << over.right;
  EXPECT_LE(std::abs((place.top + place.bottom) / 2 - (over.top + over.bottom) / 2), 2)
      << place.top << " " << over.top << " " << over.bottom;
}

// A click on a button with the mouse, which, unlike BM_CLICK, gives it the
// focus first.
void ClickWithTheMouse(HWND button) {
  ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Whether the keyboard focus is on a control of `window`, where Tab and
// Escape work.
bool FocusIn(HWND window) {
  GUITHREADINFO focus{};
  focus.cbSize = sizeof focus;
  return WaitFor([&] {
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &focus) && focus.hwndFocus != nullptr &&
           ::IsChild(window, focus.hwndFocus);
  });
}

// A copy of the program, started in a folder of its own.
class WindowProgram {
public:
  // Started with `argument` on its command line when it is not empty, as a
  // file dropped onto the program's icon starts it.
  explicit WindowProgram(const std::string& argument = "") {
    exe_ = folder_ / "pchdupes-gui.exe";
    std::filesystem::copy_file(NativePath(PCHDUPES_GUI_EXECUTABLE), NativePath(exe_));
    std::wstring commandLine = L"\"" + Wide(exe_) + L"\"";
    if (!argument.empty()) commandLine += L" \"" + Wide(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process_))
      throw std::runtime_error("cannot start pchdupes-gui: error " + std::to_string(::GetLastError()));
    // Shown once its controls are all there and set.
    WaitFor([this] {
      const std::vector<HWND> found = WindowsOf(process_.dwProcessId, PCHDUPES_MAIN_CLASS);
      if (!found.empty() && ::IsWindowVisible(found.front())) window_ = found.front();
      return window_ != nullptr;
    });
    if (window_ == nullptr) throw std::runtime_error("pchdupes-gui shows no window");
  }
  ~WindowProgram() {
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      ::PostMessageW(window_, WM_CLOSE, 0, 0);
      if (::WaitForSingleObject(process_.hProcess, 30000) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 1);
    }
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }

  HWND Window() const { return window_; }
  DWORD Id() const { return process_.dwProcessId; }
  HWND Item(int id) const { return ::GetDlgItem(window_, id); }
  std::string ItemText(int id) const { return Text(Item(id)); }
  bool Checked(int id) const { return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
  void Click(int id) const { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
  // For a click that opens a modal window, which would hold a sent message.
  void ClickLater(int id) const { ::PostMessageW(Item(id), BM_CLICK, 0, 0); }
  void SetRoot(const std::string& root) const {
    const std::wstring text = Wide(root);
    ::SendMessageW(Item(IDC_EDIT_START_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void SetBox(int id, bool checked) const {
    if (Checked(id) != checked) Click(id);
  }
  // Picks an entry of the lines beside "Similar within" as a user's pick
  // does: the selection, then the notice to the window.
  void ChooseSimilarLines(std::size_t lines) const {
    HWND choice = Item(IDC_SIMILAR_LINES);
    ::SendMessageW(choice, CB_SETCURSEL, lines - 1, 0);
    ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDC_SIMILAR_LINES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(choice));
  }
  // Presses "Do It !" and waits for the run's summary.
  bool RunToTheEnd() const {
    Click(IDC_DO_IT);
    return WaitFor([this] { return Enabled(IDC_DO_IT) && ItemText(IDC_LABEL_STATUS).starts_with("Done, processed"); });
  }
  bool Ended(DWORD milliseconds) const {
    return ::WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
  }
  // The message box the program shows, if any.
  HWND MessageBoxShown() const {
    const std::vector<HWND> boxes = WindowsOf(process_.dwProcessId, L"#32770");
    for (HWND box : boxes)
      if (::IsWindowVisible(box)) return box;
    return nullptr;
  }

  // Waits for a message box with the given caption; nullptr when none comes.
  HWND WaitForMessageBox(std::string_view caption) const {
    HWND box = nullptr;
    WaitFor([&] { return (box = MessageBoxShown()) != nullptr && Text(box) == caption; });
    return box;
  }

  const TempDir& Folder() const { return folder_; }
  std::string Report(std::string_view name) const { return folder_ / name; }
  const std::string& Executable() const { return exe_; }

private:
  TempDir folder_;
  std::string exe_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

TEST(WindowTest, StartsOnItsOwnFolderWithTheBoxesAsLaidOut) {
  WindowProgram program;
  EXPECT_EQ(Text(program.Window()), "Search duplicate patches - v3.0x format patches only");
  std::string folder = program.Folder().str();
  folder += '\\';
  EXPECT_TRUE(platform::SameEntryName(program.ItemText(IDC_EDIT_START_PATH), folder))
      << program.ItemText(IDC_EDIT_START_PATH);
  EXPECT_EQ(program.ItemText(IDC_LABEL_STATUS), "");
  EXPECT_TRUE(program.Checked(IDC_RECURSIVE));
  EXPECT_FALSE(program.Checked(IDC_FAST));
  // Similar patches are not looked for unless asked; the lines to look
  // within can be chosen once they are.
  EXPECT_FALSE(program.Checked(IDC_SIMILAR));
  EXPECT_EQ(program.ItemText(IDC_SIMILAR), "Similar within");
  EXPECT_FALSE(program.Enabled(IDC_SIMILAR_LINES));
  EXPECT_EQ(program.ItemText(IDC_SIMILAR_LINES), "2 lines");
  EXPECT_EQ(::SendMessageW(program.Item(IDC_SIMILAR_LINES), CB_GETCOUNT, 0, 0), 10);
  program.Click(IDC_SIMILAR);
  EXPECT_TRUE(program.Enabled(IDC_SIMILAR_LINES));
  program.Click(IDC_SIMILAR);
  EXPECT_FALSE(program.Enabled(IDC_SIMILAR_LINES));
  for (const app::SectionBox& box : app::kSectionBoxes) {
    EXPECT_EQ(program.Checked(IDC_SECTION_BASE + box.slot), box.startsChecked) << box.name;
    EXPECT_EQ(program.ItemText(IDC_SECTION_BASE + box.slot), box.caption);
  }
  for (int id : {IDC_BROWSE, IDC_DO_IT, IDC_ABOUT, IDC_EXIT}) EXPECT_TRUE(program.Enabled(id)) << id;
  EXPECT_EQ(program.ItemText(IDC_ABOUT), "&About ...");
  EXPECT_EQ(program.ItemText(IDC_EXIT), "E&xit");
  EXPECT_FALSE(program.Enabled(IDC_RESULTS));

  // Tab goes as the window is laid out: the root, Browse, the options left
  // to right in their rows, down each column of sections with its All and
  // None, then the buttons below (the lines of "Similar within" and Results,
  // disabled here, are passed over).
  std::vector<int> expectedOrder = {IDC_EDIT_START_PATH, IDC_BROWSE, IDC_RECURSIVE, IDC_SIMILAR, IDC_FAST};
  for (int column : {app::kCommonColumn, app::kPolyColumn, app::kMonoColumn}) {
    for (const app::SectionBox& box : app::kSectionBoxes)
      if (box.column == column) expectedOrder.push_back(IDC_SECTION_BASE + box.slot);
    expectedOrder.push_back(IDC_ALL_BASE + column);
    expectedOrder.push_back(IDC_NONE_BASE + column);
  }
  expectedOrder.insert(expectedOrder.end(), {IDC_DO_IT, IDC_IMPORT, IDC_ABOUT, IDC_EXIT});
  EXPECT_EQ(TabOrder(program.Window(), program.Item(IDC_EDIT_START_PATH)), expectedOrder);
  // Once enabled, the lines come between their box and Fast.
  program.Click(IDC_SIMILAR);
  expectedOrder.insert(expectedOrder.begin() + 4, IDC_SIMILAR_LINES);
  EXPECT_EQ(TabOrder(program.Window(), program.Item(IDC_EDIT_START_PATH)), expectedOrder);
  program.Click(IDC_SIMILAR);
  ExpectOneLineEditsSunken(program.Window());

  // Every control is at its pixel place at 96 DPI, scaled to the display's
  // DPI: the edit at 24, 32, 593 x 21; the Poly column's None inside the
  // group at 251, 144.
  const int dpi = TestDpi();
  const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
  RECT edit, none, client;
  ::GetWindowRect(program.Item(IDC_EDIT_START_PATH), &edit);
  ::GetWindowRect(program.Item(IDC_NONE_BASE + app::kPolyColumn), &none);
  ::MapWindowPoints(nullptr, program.Window(), reinterpret_cast<POINT*>(&edit), 2);
  ::MapWindowPoints(nullptr, program.Window(), reinterpret_cast<POINT*>(&none), 2);
  EXPECT_EQ(edit.left, scaled(24));
  EXPECT_EQ(edit.top, scaled(32));
  EXPECT_EQ(edit.right - edit.left, scaled(593));
  EXPECT_EQ(edit.bottom - edit.top, scaled(21));
  EXPECT_EQ(none.left, scaled(37 + 251));
  EXPECT_EQ(none.top, scaled(100 + 144));
  // The window at 17, 117, 644 x 413 pixels; larger only where the
  // system's frame would leave its controls too little room.
  RECT outer;
  ::GetWindowRect(program.Window(), &outer);
  EXPECT_EQ(outer.left, scaled(17));
  EXPECT_EQ(outer.top, scaled(117));
  EXPECT_GE(outer.right - outer.left, scaled(644));
  EXPECT_GE(outer.bottom - outer.top, scaled(413));
  if (dpi == 96) {
    EXPECT_EQ(outer.right - outer.left, 644);
    EXPECT_EQ(outer.bottom - outer.top, 413);
  }
  // The display grows with the DPI, so the window fits and its place is
  // kept; all of it lies inside the work area.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(program.Window(), MONITOR_DEFAULTTONEAREST), &monitor));
  EXPECT_GE(outer.left, monitor.rcWork.left);
  EXPECT_GE(outer.top, monitor.rcWork.top);
  EXPECT_LE(outer.right, monitor.rcWork.right);
  EXPECT_LE(outer.bottom, monitor.rcWork.bottom);
  // Nothing clipped: Exit lies inside the client area.
  ::GetClientRect(program.Window(), &client);
  RECT exit;
  ::GetWindowRect(program.Item(IDC_EXIT), &exit);
  ::MapWindowPoints(nullptr, program.Window(), reinterpret_cast<POINT*>(&exit), 2);
  EXPECT_LE(exit.bottom, client.bottom);
  EXPECT_LE(exit.right, client.right);
  ExpectNothingClipped(program.Window());

  // "Similar within" and its lines sit in Fast's row, left of it, above the
  // sections, with room for the caption beside the box's square.
  const auto placeOf = [&program](int id) {
    RECT place;
    ::GetWindowRect(program.Item(id), &place);
    ::MapWindowPoints(nullptr, program.Window(), reinterpret_cast<POINT*>(&place), 2);
    return place;
  };
  const RECT similar = placeOf(IDC_SIMILAR), lines = placeOf(IDC_SIMILAR_LINES), fast = placeOf(IDC_FAST),
             group = placeOf(IDC_GROUP_FILTER);
  EXPECT_EQ(similar.left, scaled(328));
  EXPECT_EQ(similar.top, fast.top);
  EXPECT_LE(similar.right, lines.left);
  EXPECT_LE(lines.right, fast.left);
  EXPECT_LE(lines.bottom, group.top);
  // In the box's row: the drop-down's field, as tall as its font makes it,
  // overlaps the box's height.
  EXPECT_LT(lines.top, similar.bottom);
  EXPECT_GT(lines.bottom, similar.top);
  HFONT font = win32::CreateDialogFont(8, static_cast<UINT>(dpi));
  EXPECT_LE(win32::TextWidth(program.Item(IDC_SIMILAR), font) + scaled(18), similar.right - similar.left);
  ::DeleteObject(font);
}

struct RunCase {
  const char* name;
  bool recursive;
  bool fast;
  bool commonAll;
  std::size_t similar;               // the lines of "Similar within", 0 for off
  std::vector<std::string> options;  // the same for pchdupes.exe
};

class WindowRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(WindowRunTest, ReportsEqualThoseOfTheCommandLine) {
  const RunCase& run = GetParam();
  TempDir tree;
  tree.Write("a.pch", kTwin);
  tree.Write("bank\\b.pch", kTwin);
  tree.Write("bank\\c.pch", kOtherPolyModules);
  tree.Write("d.pch", PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n", "1 Osc\n", "other notes\n"));
  // One module line and one parameter line away from a.pch.
  tree.Write("e.pch", PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 99 0 \n"));
  tree.Write("f.pch", PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 99 0 \n"));
  tree.Write("bank\\bad.pch", "[Header]\nInfo=from another editor\n[/Header]\n");
  tree.Write("notes.txt", "not a patch");

  WindowProgram program;
  program.SetRoot(tree.str());
  program.SetBox(IDC_RECURSIVE, run.recursive);
  program.SetBox(IDC_FAST, run.fast);
  if (run.commonAll) program.Click(IDC_ALL_BASE + app::kCommonColumn);
  if (run.similar > 0) {
    program.SetBox(IDC_SIMILAR, true);
    program.ChooseSimilarLines(run.similar);
    EXPECT_EQ(program.ItemText(IDC_SIMILAR_LINES), app::SimilarLinesText(run.similar));
  }
  ASSERT_TRUE(program.RunToTheEnd()) << program.ItemText(IDC_LABEL_STATUS);
  EXPECT_TRUE(program.Enabled(IDC_RESULTS) || !run.recursive);

  TempDir cli;
  std::vector<std::string> arguments = run.options;
  arguments.insert(arguments.end(), {"-q", "-o", cli.str(), tree.str()});
  const ChildResult result = RunPchdupes(arguments);
  ASSERT_EQ(result.exitCode, 0) << Describe(result);
  for (std::string_view name : {kDumpFileName, kErrorsFileName, kOutFileName}) {
    EXPECT_EQ(ReadFile(program.Report(name)), ReadFile(cli / name)) << name;
  }
  EXPECT_FALSE(ReadLines(program.Report(kDumpFileName)).empty());
  if (run.similar == 0) {
    EXPECT_FALSE(std::filesystem::exists(NativePath(program.Report(kSimilarFileName))));
    return;
  }
  EXPECT_FALSE(ReadLines(program.Report(kSimilarFileName)).empty());
  EXPECT_EQ(ReadFile(program.Report(kSimilarFileName)), ReadFile(cli / kSimilarFileName));
  // The similar groups, then the files that failed to load.
  EXPECT_TRUE(std::regex_search(program.ItemText(IDC_LABEL_STATUS),
                                std::regex(" similar groups?\\.( [0-9]+ files? failed to load\\.)?$")))
      << program.ItemText(IDC_LABEL_STATUS);

  // The box off again: the next run's reports stand alone, without the
  // similar.txt of this one.
  program.SetBox(IDC_SIMILAR, false);
  ASSERT_TRUE(program.RunToTheEnd()) << program.ItemText(IDC_LABEL_STATUS);
  EXPECT_FALSE(std::filesystem::exists(NativePath(program.Report(kSimilarFileName))));
  EXPECT_FALSE(program.ItemText(IDC_LABEL_STATUS).ends_with("similar groups."));
}

INSTANTIATE_TEST_SUITE_P(
    Options, WindowRunTest,
    ::testing::Values(RunCase{"Defaults", true, false, false, 0, {}},
                      RunCase{"FastTopFolderOnly", false, true, false, 0, {"--fast", "--no-recursive"}},
                      RunCase{"SimilarWithinOne", true, false, false, 1, {"--similar", "1"}},
                      RunCase{"SimilarWithinThreeFast", true, true, false, 3, {"--fast", "--similar", "3"}},
                      RunCase{"CommonToo", true, false, true, 0, {"--sections", "common,poly-module-dump,poly-cable-dump,"
                                                                             "poly-parameter-dump,mono-module-dump,"
                                                                             "mono-cable-dump,mono-parameter-dump"}}),
    [](const ::testing::TestParamInfo<RunCase>& test) { return std::string(test.param.name); });

TEST(WindowTest, AllAndNoneKeepTheFilterInStep) {
  TempDir tree;
  tree.Write("a.pch", kTwin);
  tree.Write("b.pch", kOtherPolyModules);
  WindowProgram program;
  program.SetRoot(tree.str());

  // None in the Poly column clears its boxes and no other: the two patches,
  // which differ only in their poly module dump, are then duplicates.
  program.Click(IDC_NONE_BASE + app::kPolyColumn);
  for (const app::SectionBox& box : app::kSectionBoxes) {
    const bool expected = box.column == app::kPolyColumn ? false : box.startsChecked;
    EXPECT_EQ(program.Checked(IDC_SECTION_BASE + box.slot), expected) << box.name;
  }
  ASSERT_TRUE(program.RunToTheEnd());
  EXPECT_EQ(ReadLines(program.Report(kOutFileName)).size(), 6u);
  EXPECT_TRUE(program.ItemText(IDC_LABEL_STATUS).ends_with("2 patches have a duplicate, in 1 group."))
      << program.ItemText(IDC_LABEL_STATUS);

  // All ticks the whole column again, and they differ again.
  program.Click(IDC_ALL_BASE + app::kPolyColumn);
  for (const app::SectionBox& box : app::kSectionBoxes) {
    if (box.column == app::kPolyColumn) {
      EXPECT_TRUE(program.Checked(IDC_SECTION_BASE + box.slot)) << box.name;
    }
  }
  ASSERT_TRUE(program.RunToTheEnd());
  EXPECT_TRUE(ReadLines(program.Report(kOutFileName)).empty());

  // A single box counts as well: the poly module dump cleared by hand.
  program.Click(IDC_SECTION_BASE + 6);
  EXPECT_FALSE(program.Checked(IDC_SECTION_BASE + 6));
  ASSERT_TRUE(program.RunToTheEnd());
  EXPECT_EQ(ReadLines(program.Report(kOutFileName)).size(), 6u);
}

TEST(WindowTest, NoSectionTickedAsksAndAFailureSaysWhy) {
  TempDir tree;
  tree.Write("a.pch", kTwin);
  WindowProgram program;
  program.SetRoot(tree.str());
  for (int column : {app::kCommonColumn, app::kPolyColumn, app::kMonoColumn}) program.Click(IDC_NONE_BASE + column);

  program.ClickLater(IDC_DO_IT);
  HWND question = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (question = program.MessageBoxShown()) != nullptr; }));
  ExpectOwnedAndOver(question, program.Window());
  ::SendMessageW(question, WM_COMMAND, IDNO, 0);
  ASSERT_TRUE(WaitFor([&] { return program.MessageBoxShown() == nullptr; }));
  EXPECT_FALSE(std::filesystem::exists(NativePath(program.Report(kDumpFileName))));
  EXPECT_TRUE(program.Enabled(IDC_DO_IT));

  // A root that is not there: a message, "Failed: ..." and no report. Its
  // name is longer than the status line.
  program.Click(IDC_ALL_BASE + app::kPolyColumn);
  std::string missing = tree / "gone";
  for (int i = 0; i < 6; ++i) missing += "\\a folder of patches far below";
  program.SetRoot(missing);
  program.ClickLater(IDC_DO_IT);
  HWND failure = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (failure = program.MessageBoxShown()) != nullptr; }));
  const std::string message = "The patch root directory \"" + missing + "\" does not exist or is not a folder.";
  EXPECT_EQ(program.ItemText(IDC_LABEL_STATUS), "Failed: " + message);
  ExpectOwnedAndOver(failure, program.Window());
  HFONT font = win32::CreateDialogFont(8, static_cast<UINT>(TestDpi()));
  RECT line;
  ::GetClientRect(program.Item(IDC_LABEL_STATUS), &line);
  EXPECT_GT(win32::TextWidth(program.Item(IDC_LABEL_STATUS), font), line.right);
  ::DeleteObject(font);
  ExpectEllipsisAndWholeTip(program.Id(), program.Item(IDC_LABEL_STATUS));
  ::SendMessageW(failure, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return program.MessageBoxShown() == nullptr && program.Enabled(IDC_DO_IT); }));
  EXPECT_FALSE(std::filesystem::exists(NativePath(program.Report(kDumpFileName))));
}

// Enter in the root field runs the search, as "Do It !" is the default
// button, and the focus then rests on "Do It !".
TEST(WindowTest, EnterRunsAndTheFocusComesBackToDoIt) {
  TempDir tree;
  tree.Write("a.pch", kTwin);
  WindowProgram program;
  program.SetRoot(tree.str());
  HWND edit = program.Item(IDC_EDIT_START_PATH);
  ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  ::PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
  ASSERT_TRUE(WaitFor([&] { return program.ItemText(IDC_LABEL_STATUS).starts_with("Done, processed 1 patches"); }))
      << program.ItemText(IDC_LABEL_STATUS);
  GUITHREADINFO focus{};
  focus.cbSize = sizeof focus;
  ASSERT_TRUE(WaitFor([&] {
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(program.Window(), nullptr), &focus) &&
           focus.hwndFocus == program.Item(IDC_DO_IT);
  }));
}

// The open-file dialog picks a folder: a name in it confirmed, the preset
// one or any other, makes that folder the root.
TEST(WindowTest, BrowseMakesTheChosenNamesFolderTheRoot) {
  TempDir tree;
  tree.Write("bank\\a.pch", kTwin);
  WindowProgram program;
  for (const std::string& folder : {tree / "bank", tree.str()}) {
    program.ClickLater(IDC_BROWSE);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = program.MessageBoxShown()) != nullptr; }));
    // The name field: a combo box in the dialogs of Windows 2000 and later,
    // an edit in older ones.
    HWND name = ::GetDlgItem(dialog, 0x47c);
    if (name == nullptr) name = ::GetDlgItem(dialog, 0x480);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Text(name), "Just select a map, no file");
    const std::wstring chosen = Wide(folder + "\\Just select a map, no file");
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return program.MessageBoxShown() == nullptr; }));
    EXPECT_EQ(program.ItemText(IDC_EDIT_START_PATH), folder + "\\");
  }
  ASSERT_TRUE(program.RunToTheEnd());
  EXPECT_EQ(ReadLines(program.Report(kDumpFileName)).size(), 1u);
}

TEST(WindowTest, ExitDuringThePassWritesTheAbortedLine) {
  TempDir tree;
  // Enough alike patches that the pass lasts for seconds: every one lists
  // every other.
  for (int i = 0; i < 1500; ++i) tree.Write("p" + std::to_string(i) + ".pch", kTwin);
  WindowProgram program;
  program.SetRoot(tree.str());
  program.Click(IDC_DO_IT);
  EXPECT_FALSE(program.Enabled(IDC_DO_IT));
  EXPECT_FALSE(program.Enabled(IDC_SECTION_BASE + 6));
  EXPECT_FALSE(program.Enabled(IDC_ALL_BASE + app::kMonoColumn));
  EXPECT_TRUE(program.Enabled(IDC_EXIT));
  ASSERT_TRUE(WaitFor([&] { return program.ItemText(IDC_LABEL_STATUS) == kComparingStatus; }))
      << program.ItemText(IDC_LABEL_STATUS);
  program.ClickLater(IDC_EXIT);
  ASSERT_TRUE(program.Ended(60000));
  const std::vector<std::string> out = ReadLines(program.Report(kOutFileName));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), kAbortedLine);
}

// A resource of an executable, as bytes; empty where it has none.
std::string ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
  HRSRC found = ::FindResourceW(module, name, type);
  if (found == nullptr) return {};
  const auto* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
  return data != nullptr ? std::string(data, ::SizeofResource(module, found)) : std::string();
}

// pchdupes.exe shows in Explorer with the window's icon and tells the same
// version, company and product as the window, under its own names.
TEST(WindowTest, TheCommandLineHasTheWindowsIconAndVersion) {
  const win32::VersionInfoValues window = win32::ReadVersionInfo(Wide(PCHDUPES_GUI_EXECUTABLE));
  const win32::VersionInfoValues line = win32::ReadVersionInfo(Wide(PCHDUPES_EXECUTABLE));
  for (int k = 0; k < win32::kVersionInfoCount; ++k) {
    const std::string key = Narrow(win32::kVersionInfoKeys[static_cast<std::size_t>(k)]);
    const std::string value = Narrow(line[static_cast<std::size_t>(k)]);
    if (key == "InternalName") {
      EXPECT_EQ(value, "pchdupes");
    } else if (key == "OriginalFileName") {
      EXPECT_EQ(value, "pchdupes.exe");
    } else {
      EXPECT_EQ(value, Narrow(window[static_cast<std::size_t>(k)])) << key;
      EXPECT_NE(value, "Unknown") << key;
    }
  }
  EXPECT_EQ(Narrow(line[2]), PCHDUPES_PROJECT_VERSION);

  constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
  HMODULE lineModule = ::LoadLibraryExW(Wide(PCHDUPES_EXECUTABLE).c_str(), nullptr, kAsData);
  HMODULE windowModule = ::LoadLibraryExW(Wide(PCHDUPES_GUI_EXECUTABLE).c_str(), nullptr, kAsData);
  ASSERT_NE(lineModule, nullptr);
  ASSERT_NE(windowModule, nullptr);
  // The same icon: its directory and its first image, byte for byte.
  const std::string group = ResourceBytes(lineModule, MAKEINTRESOURCEW(IDI_PCHDUPES), RT_GROUP_ICON);
  EXPECT_FALSE(group.empty());
  EXPECT_EQ(group, ResourceBytes(windowModule, MAKEINTRESOURCEW(IDI_PCHDUPES), RT_GROUP_ICON));
  const std::string image = ResourceBytes(lineModule, MAKEINTRESOURCEW(1), RT_ICON);
  EXPECT_FALSE(image.empty());
  EXPECT_EQ(image, ResourceBytes(windowModule, MAKEINTRESOURCEW(1), RT_ICON));
  ::FreeLibrary(lineModule);
  ::FreeLibrary(windowModule);
}

TEST(WindowTest, AboutBoxShowsTheVersionResourceAndClosesOnEscape) {
  WindowProgram program;
  const win32::VersionInfoValues expected = win32::ReadVersionInfo(Wide(program.Executable()));
  EXPECT_EQ(Narrow(expected[2]), PCHDUPES_PROJECT_VERSION);
  EXPECT_EQ(Narrow(expected[8]), PCHDUPES_PROJECT_VERSION);
  for (const std::wstring& value : expected) EXPECT_NE(value, L"Unknown");

  for (int time = 0; time < 2; ++time) {
    program.ClickLater(IDC_ABOUT);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<HWND> boxes = WindowsOf(program.Id(), PCHDUPES_ABOUT_CLASS);
      about = boxes.empty() ? nullptr : boxes.front();
      return about != nullptr && ::IsWindowVisible(about);
    }));
    EXPECT_EQ(Text(about), "FormAbout");
    RECT client;
    ::GetClientRect(about, &client);
    EXPECT_EQ(client.right, 687);
    EXPECT_EQ(client.bottom, 342);
    EXPECT_EQ(::GetWindowLongPtrW(about, GWL_STYLE) & (WS_CAPTION | WS_BORDER | WS_THICKFRAME), 0);
    for (int k = 0; k < win32::kVersionInfoCount; ++k) {
      EXPECT_EQ(Text(::GetDlgItem(about, IDC_ABOUT_VALUE_BASE + k)), Narrow(expected[static_cast<std::size_t>(k)]))
          << k;
    }
    EXPECT_EQ(Text(::GetDlgItem(about, IDC_ABOUT_CAPTION_BASE)), "Company");
    EXPECT_FALSE(::IsWindowEnabled(program.Window()));
    // Escape the first time, a click on a caption label the second.
    if (time == 0) {
      ::PostMessageW(about, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
      ::PostMessageW(::GetDlgItem(about, IDC_ABOUT_CAPTION_BASE + 3), WM_LBUTTONDOWN, MK_LBUTTON, 0);
      ::PostMessageW(::GetDlgItem(about, IDC_ABOUT_CAPTION_BASE + 3), WM_LBUTTONUP, 0, 0);
    }
    ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(about) && ::IsWindowEnabled(program.Window()); }));
  }
}

// The Results window's list, driven from outside as a test robot drives it.
class ResultsList {
public:
  ResultsList(DWORD process, HWND list) : memory_(process, 4096), list_(list) {}
  int Rows() const { return static_cast<int>(::SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }
  std::string Cell(int row, int column) const {
    constexpr std::size_t kText = 512;
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = static_cast<int>(kText);
    item.pszText = static_cast<wchar_t*>(memory_.At(1024));
    memory_.Write(&item, sizeof item);
    ::SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_.At(0)));
    wchar_t text[kText] = {};
    memory_.Read(text, sizeof text - sizeof(wchar_t), 1024);
    return Narrow(text);
  }
  // The row whose first column says `text`, or -1.
  int Find(const std::string& text) const {
    for (int row = 0; row < Rows(); ++row)
      if (Cell(row, RESULTS_COLUMN_PATCH) == text) return row;
    return -1;
  }
  bool Checked(int row) const {
    const auto state = ::SendMessageW(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
  }
  // Ticks or clears a row's box, as a click on it does.
  void Check(int row, bool checked) const {
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    memory_.Write(&item, sizeof item);
    ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_.At(0)));
  }

  // A click on a row's box, found as the list finds it: a point of the row
  // its hit test places on the state icon.
  void ClickBox(int row) const {
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    memory_.Write(&bounds, sizeof bounds);
    ::SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_.At(0)));
    memory_.Read(&bounds, sizeof bounds);
    const int y = (bounds.top + bounds.bottom) / 2;
    for (int x = bounds.left; x < bounds.left + 80; ++x) {
      LVHITTESTINFO hit{};
      hit.pt = POINT{x, y};
      memory_.Write(&hit, sizeof hit);
      ::SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(memory_.At(0)));
      memory_.Read(&hit, sizeof hit);
      if (hit.iItem == row && (hit.flags & LVHT_ONITEMSTATEICON) != 0) {
        ::PostMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::PostMessageW(list_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        return;
      }
    }
    ADD_FAILURE() << "no box on row " << row;
  }
  // Selects a row alone, as a click does, or beside those selected, as a
  // click with Ctrl does.
  void Select(int row, bool alone = true) const {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (alone) {
      memory_.Write(&item, sizeof item);
      ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(memory_.At(0)));
    }
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    memory_.Write(&item, sizeof item);
    ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_.At(0)));
  }

  // A click nearby the left end of a column's heading (the first column's,
  // which starts at the left edge).
  void ClickFirstHeading() const {
    HWND heading = reinterpret_cast<HWND>(::SendMessageW(list_, LVM_GETHEADER, 0, 0));
    ::PostMessageW(heading, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    ::PostMessageW(heading, WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
  }

private:
  RemoteMemory memory_;
  HWND list_;
};

// The titles of a tab control in another process, read as the control has
// them.
std::vector<std::string> TabTitles(DWORD process, HWND tabs) {
  const RemoteMemory memory(process, 4096);
  std::vector<std::string> titles;
  const auto count = static_cast<int>(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int tab = 0; tab < count; ++tab) {
    constexpr std::size_t kText = 256;
    const wchar_t none[kText] = {};
    memory.Write(none, sizeof none, 1024);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.cchTextMax = static_cast<int>(kText);
    item.pszText = static_cast<wchar_t*>(memory.At(1024));
    memory.Write(&item, sizeof item);
    ::SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(memory.At(0)));
    wchar_t text[kText] = {};
    memory.Read(text, sizeof text - sizeof(wchar_t), 1024);
    titles.push_back(Narrow(text));
  }
  return titles;
}

HWND VisibleWindowOf(DWORD process, const wchar_t* windowClass) {
  for (HWND window : WindowsOf(process, windowClass))
    if (::IsWindowVisible(window)) return window;
  return nullptr;
}

// Clicks "Results" and waits for the Results window; nullptr when it does
// not come.
HWND OpenResults(WindowProgram& program) {
  program.Click(IDC_RESULTS);
  HWND results = nullptr;
  WaitFor([&] { return (results = VisibleWindowOf(program.Id(), PCHDUPES_RESULTS_CLASS)) != nullptr; });
  return results;
}

// "Move to folder ..." on the Results window's shown tab: into `folder`,
// the question `caption` answered yes, until the status says it moved.
void MoveMarkedInto(WindowProgram& program, HWND results, const std::string& folder, std::string_view caption) {
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(IDC_RESULTS_MOVE_TO_FOLDER)) != FALSE; }));
  ::PostMessageW(item(IDC_RESULTS_MOVE_TO_FOLDER), BM_CLICK, 0, 0);
  HWND ask = nullptr;
  ASSERT_NE(ask = program.WaitForMessageBox("Move the marked patches into"), nullptr);
  const std::wstring into = Wide(folder);
  ::SendMessageW(::GetDlgItem(ask, IDC_FOLDER_PROMPT_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(into.c_str()));
  ::PostMessageW(::GetDlgItem(ask, IDOK), BM_CLICK, 0, 0);
  HWND confirm = program.WaitForMessageBox(caption);
  ASSERT_NE(confirm, nullptr);
  ::PostMessageW(::GetDlgItem(confirm, IDYES), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Moved "); }))
      << Text(item(IDC_RESULTS_STATUS));
}

TEST(WindowTest, ResultsWindowMarksMovesToAFolderAndUndoes) {
  TempDir tree;
  const std::vector<std::string> twins = {"Bank\\a.pch", "Bank\\b.pch", "Copy\\c.pch"};
  const std::vector<std::string> others = {"Bank\\d.pch", "Copy\\e.pch"};
  for (const std::string& name : twins) tree.Write(name, kTwin);
  for (const std::string& name : others) tree.Write(name, kOtherPolyModules);
  TempDir target;
  WindowProgram program;
  program.SetRoot(tree.str());
  ASSERT_TRUE(program.RunToTheEnd());
  ASSERT_TRUE(program.Enabled(IDC_RESULTS));
  // Results, enabled by a run that found duplicates, comes where it stands:
  // between Import and About, not after Exit.
  const std::vector<int> buttons = TabOrder(program.Window(), program.Item(IDC_DO_IT));
  ASSERT_GE(buttons.size(), 5u);
  EXPECT_EQ(std::vector<int>(buttons.begin(), buttons.begin() + 5),
            (std::vector<int>{IDC_DO_IT, IDC_IMPORT, IDC_RESULTS, IDC_ABOUT, IDC_EXIT}));
  HWND results = OpenResults(program);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(Text(results), "Duplicate patches");
  ExpectNothingClipped(results);
  ExpectOneLineEditsSunken(results);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));

  // Two group rows, each named by its kept patch, and their five members.
  ASSERT_EQ(list.Rows(), 7);
  const int group = list.Find("3 patches: a.pch");
  ASSERT_GE(group, 0);
  EXPECT_GE(list.Find("2 patches: d.pch"), 0);
  const int a = list.Find("    a.pch"), b = list.Find("    b.pch"), c = list.Find("    c.pch");
  ASSERT_TRUE(a > group && b > group && c > group);
  EXPECT_EQ(list.Cell(a, RESULTS_COLUMN_KEEP), "keep");
  EXPECT_EQ(list.Cell(c, RESULTS_COLUMN_CONTENT), "identical file");
  EXPECT_EQ(list.Cell(a, RESULTS_COLUMN_REPORT), "listed with 2 others");
  // The folder whole when it fits, else cut short from the left: its end,
  // which tells folders apart, stays.
  const std::string folder = list.Cell(c, RESULTS_COLUMN_FOLDER);
  EXPECT_TRUE(folder.ends_with("\\Copy") && (folder == tree / "Copy" || folder.starts_with("...")))
      << folder;
  EXPECT_EQ(list.Cell(c, RESULTS_COLUMN_SIZE), std::to_string(kTwin.size()) + " bytes");
  EXPECT_TRUE(Text(item(IDC_RESULTS_TOTALS)).starts_with("Patches: 5    Duplicate groups: 2"))
      << Text(item(IDC_RESULTS_TOTALS));
  EXPECT_FALSE(::IsWindowEnabled(item(IDC_RESULTS_MOVE_TO_FOLDER)));

  // Marks: b and c go; a, the last one, is refused and stays the kept one.
  list.Check(a, true);
  list.Check(b, true);
  EXPECT_TRUE(list.Checked(a));
  EXPECT_TRUE(list.Checked(b));
  list.Check(c, true);
  EXPECT_FALSE(list.Checked(c));
  EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).starts_with("One patch of each group must stay"))
      << Text(item(IDC_RESULTS_STATUS));
  list.Check(a, false);
  list.Check(c, true);
  EXPECT_TRUE(list.Checked(c));
  EXPECT_FALSE(list.Checked(a));
  ASSERT_TRUE(WaitFor([&] { return list.Cell(group, RESULTS_COLUMN_KEEP) == "2 to move"; }))
      << list.Cell(group, RESULTS_COLUMN_KEEP);
  EXPECT_EQ(list.Cell(a, RESULTS_COLUMN_KEEP), "keep");
  EXPECT_EQ(list.Cell(b, RESULTS_COLUMN_KEEP), "move");

  // A click on a box and Space on the selected row tick and clear it once
  // each, as a person does it.
  list.ClickBox(b);
  ASSERT_TRUE(WaitFor([&] { return !list.Checked(b); }));
  list.Select(b);
  ::PostMessageW(item(IDC_RESULTS_LIST), WM_KEYDOWN, VK_SPACE, 0);
  ::PostMessageW(item(IDC_RESULTS_LIST), WM_KEYUP, VK_SPACE, 0);
  ASSERT_TRUE(WaitFor([&] { return list.Checked(b); }));
  // Nothing more comes of either: the boxes stay as they are.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(list.Checked(b));
  EXPECT_TRUE(list.Checked(c));
  EXPECT_FALSE(list.Checked(a));

  // The filter hides the group and keeps its marks.
  const std::wstring filter = L"d.pch";
  ::SendMessageW(item(IDC_RESULTS_PATH_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(filter.c_str()));
  EXPECT_EQ(list.Rows(), 3);
  EXPECT_EQ(Text(item(IDC_RESULTS_SHOWN)), "1 of 2 groups");
  ::SendMessageW(item(IDC_RESULTS_PATH_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  ASSERT_EQ(list.Rows(), 7);
  EXPECT_TRUE(list.Checked(b));
  EXPECT_TRUE(list.Checked(c));

  // Move to folder: the folder asked for, the move confirmed.
  // The buttons follow a mark once the window has taken it in.
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(IDC_RESULTS_MOVE_TO_FOLDER)) != FALSE; }));
  ::PostMessageW(item(IDC_RESULTS_MOVE_TO_FOLDER), BM_CLICK, 0, 0);
  HWND ask = nullptr;
  ASSERT_NE(ask = program.WaitForMessageBox("Move the marked patches into"), nullptr);
  ExpectNothingClipped(ask);
  ExpectOneLineEditsSunken(ask);
  ExpectOwnedAndOver(ask, results);
  // Offered first: the folder that holds the root.
  EXPECT_EQ(Text(::GetDlgItem(ask, IDC_FOLDER_PROMPT_EDIT)), Narrow(tree.path().parent_path().wstring()));
  const std::wstring into = Wide(target.str());
  ::SendMessageW(::GetDlgItem(ask, IDC_FOLDER_PROMPT_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(into.c_str()));
  ::PostMessageW(::GetDlgItem(ask, IDOK), BM_CLICK, 0, 0);
  HWND confirm = program.WaitForMessageBox("Move duplicates");
  ASSERT_NE(confirm, nullptr);
  ExpectOwnedAndOver(confirm, results);
  HWND yes = ::GetDlgItem(confirm, IDYES);
  ASSERT_NE(yes, nullptr);
  ::PostMessageW(yes, BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Moved "); }))
      << Text(item(IDC_RESULTS_STATUS));
  EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).starts_with("Moved 2 patches")) << Text(item(IDC_RESULTS_STATUS));
  // The buttons were disabled while the patches moved: the focus comes
  // back to the window all the same.
  EXPECT_TRUE(FocusIn(results));
  // Each below the folder at its path below the root; the group of one is gone.
  for (const std::string& name : {twins[1], twins[2]}) {
    EXPECT_FALSE(std::filesystem::exists(NativePath(tree / name))) << name;
    EXPECT_EQ(ReadFile(target / name), kTwin) << name;
  }
  EXPECT_EQ(list.Rows(), 3);
  EXPECT_EQ(list.Find("    a.pch"), -1);
  // The tabs count what is left, with nothing of their earlier titles.
  EXPECT_EQ(TabTitles(program.Id(), item(IDC_RESULTS_TABS)),
            (std::vector<std::string>{"Duplicates (1)", "Errors (0)"}));

  // Undo puts them back, byte for byte, and the list as it was.
  ASSERT_TRUE(::IsWindowEnabled(item(IDC_RESULTS_UNDO)));
  ClickWithTheMouse(item(IDC_RESULTS_UNDO));
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Put back "); }))
      << Text(item(IDC_RESULTS_STATUS));
  EXPECT_EQ(Text(item(IDC_RESULTS_STATUS)), "Put back 2 patches; 0 could not be put back.");
  EXPECT_TRUE(FocusIn(results));
  for (const std::string& name : twins) EXPECT_EQ(ReadFile(tree / name), kTwin) << name;
  for (const std::string& name : others) EXPECT_EQ(ReadFile(tree / name), kOtherPolyModules) << name;
  EXPECT_FALSE(std::filesystem::exists(NativePath(target / twins[1])));
  ASSERT_EQ(list.Rows(), 7);
  EXPECT_TRUE(list.Checked(list.Find("    b.pch")));
  EXPECT_FALSE(::IsWindowEnabled(item(IDC_RESULTS_UNDO)));
  EXPECT_EQ(TabTitles(program.Id(), item(IDC_RESULTS_TABS)),
            (std::vector<std::string>{"Duplicates (2)", "Errors (0)"}));
}

// A root right below a drive's root: the move is offered that root ("C:\"),
// never the bare drive ("C:"), which names the drive's current folder.
TEST(WindowTest, ResultsWindowOffersTheDrivesRootForARootBelowIt) {
  TempDir temp;
  const std::filesystem::path root =
      temp.path().root_path() / ("pchdupes-window-test-" + std::to_string(::GetCurrentProcessId()));
  std::error_code failed;
  if (!std::filesystem::create_directory(root, failed)) GTEST_SKIP() << "cannot make " << root.string();
  struct Removed {
    std::filesystem::path path;
    ~Removed() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removed{root};
  for (const char* name : {"a.pch", "b.pch"}) {
    std::ofstream file(root / name, std::ios::binary);
    file << kTwin;
  }
  WindowProgram program;
  program.SetRoot(Narrow(root.wstring()));
  ASSERT_TRUE(program.RunToTheEnd());
  HWND results = OpenResults(program);
  ASSERT_NE(results, nullptr);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  ASSERT_EQ(list.Rows(), 3);
  list.Check(list.Find("    b.pch"), true);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(IDC_RESULTS_MOVE_TO_FOLDER)) != FALSE; }));
  ::PostMessageW(item(IDC_RESULTS_MOVE_TO_FOLDER), BM_CLICK, 0, 0);
  HWND ask = nullptr;
  ASSERT_NE(ask = program.WaitForMessageBox("Move the marked patches into"), nullptr);
  EXPECT_EQ(Text(::GetDlgItem(ask, IDC_FOLDER_PROMPT_EDIT)), Narrow(root.root_path().wstring()));
  ::PostMessageW(::GetDlgItem(ask, IDCANCEL), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return program.MessageBoxShown() == nullptr; }));
  for (const char* name : {"a.pch", "b.pch"}) EXPECT_TRUE(std::filesystem::exists(root / name)) << name;
}

// A folder typed that is not there yet: the window asks whether to make
// it, and the move makes it.
TEST(WindowTest, ResultsWindowOffersToMakeAFolderNotThereYet) {
  TempDir tree;
  for (const char* name : {"Bank\\a.pch", "Bank\\b.pch"}) tree.Write(name, kTwin);
  TempDir target;
  WindowProgram program;
  program.SetRoot(tree.str());
  ASSERT_TRUE(program.RunToTheEnd());
  HWND results = OpenResults(program);
  ASSERT_NE(results, nullptr);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  ASSERT_EQ(list.Rows(), 3);
  list.Check(list.Find("    b.pch"), true);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(IDC_RESULTS_MOVE_TO_FOLDER)) != FALSE; }));
  ::PostMessageW(item(IDC_RESULTS_MOVE_TO_FOLDER), BM_CLICK, 0, 0);
  HWND ask = nullptr;
  ASSERT_NE(ask = program.WaitForMessageBox("Move the marked patches into"), nullptr);
  const std::wstring into = Wide(target / "new\\deeper");
  ::SendMessageW(::GetDlgItem(ask, IDC_FOLDER_PROMPT_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(into.c_str()));
  ::PostMessageW(::GetDlgItem(ask, IDOK), BM_CLICK, 0, 0);
  HWND make = program.WaitForMessageBox("Make the folder");
  ASSERT_NE(make, nullptr);
  EXPECT_FALSE(std::filesystem::exists(NativePath(target / "new")));
  ::PostMessageW(make, WM_COMMAND, IDOK, 0);
  HWND confirm = program.WaitForMessageBox("Move duplicates");
  ASSERT_NE(confirm, nullptr);
  ::PostMessageW(::GetDlgItem(confirm, IDYES), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Moved "); }))
      << Text(item(IDC_RESULTS_STATUS));
  EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).starts_with("Moved 1 patch (")) << Text(item(IDC_RESULTS_STATUS));
  EXPECT_EQ(ReadFile(target / "new\\deeper\\Bank\\b.pch"), kTwin);
  EXPECT_FALSE(std::filesystem::exists(NativePath(tree / "Bank\\b.pch")));
}

// One parameter line away from kTwin, and one cable line more.
const std::string kOneLine = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 99 0 \n");
const std::string kTwoLines = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 2 \n", "1 3 4 64 0 99 0 \n");

// A search of `root` for similar patches within 2 lines, run to its end,
// and its Results window; nullptr when either fails.
HWND SearchSimilarAndOpenResults(WindowProgram& program, const std::string& root) {
  program.SetRoot(root);
  program.SetBox(IDC_SIMILAR, true);
  program.ChooseSimilarLines(2);
  if (!program.RunToTheEnd()) return nullptr;
  return OpenResults(program);
}

// The Similar tab: the variants of one patch, oldest first, each with its
// distance to the newest, marked by hand, moved and put back.
TEST(WindowTest, ResultsWindowSimilarTabMovesAVariantAndUndoes) {
  TempDir tree;
  tree.Write("a.pch", kTwin);
  tree.Write("Bank\\b.pch", kOneLine);
  tree.Write("Bank\\c.pch", kTwoLines);
  TempDir target;
  WindowProgram program;
  HWND results = SearchSimilarAndOpenResults(program, tree.str());
  ASSERT_NE(results, nullptr) << program.ItemText(IDC_LABEL_STATUS);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  HWND tabs = item(IDC_RESULTS_TABS);
  HWND heading = reinterpret_cast<HWND>(::SendMessageW(item(IDC_RESULTS_LIST), LVM_GETHEADER, 0, 0));

  // No duplicates, so the window opens on the variants, between the
  // duplicates' tab and the errors'.
  ASSERT_EQ(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(::SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(Text(item(IDC_RESULTS_MODE)).starts_with("Variants: each patch here is within 2 lines"))
      << Text(item(IDC_RESULTS_MODE));
  EXPECT_EQ(::SendMessageW(heading, HDM_GETITEMCOUNT, 0, 0), 7);
  ExpectNothingClipped(results);
  // Variants are marked by rule or by hand.
  EXPECT_TRUE(::IsWindowVisible(item(IDC_RESULTS_MARK_BY_RULE)));

  ASSERT_EQ(list.Rows(), 4);
  // Named by the patch it keeps: the newest.
  EXPECT_EQ(list.Cell(0, RESULTS_COLUMN_PATCH), "3 patches: c.pch");
  const int a = list.Find("    a.pch"), b = list.Find("    b.pch"), c = list.Find("    c.pch");
  ASSERT_TRUE(a > 0 && b > 0 && c > 0);
  const struct {
    int row;
    const char* distance;
    const char* keep;
  } rows[] = {{a, "2 lines", "stays"}, {b, "1 line", "stays"}, {c, "kept", "keep"}};
  for (const auto& row : rows) {
    EXPECT_EQ(list.Cell(row.row, RESULTS_COLUMN_REPORT), row.distance) << row.row;
    EXPECT_EQ(list.Cell(row.row, RESULTS_COLUMN_CONTENT), "as the search read it") << row.row;
    EXPECT_EQ(list.Cell(row.row, RESULTS_COLUMN_KEEP), row.keep) << row.row;
  }

  // The comparison shows the line in which a differs from the kept c.
  list.Select(a);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_COMPARE)).find("99") != std::string::npos; }))
      << Text(item(IDC_RESULTS_COMPARE));

  // The variant two lines away goes into a folder, and comes back.
  const auto moveMarkedIntoTarget = [&] {
    ASSERT_NO_FATAL_FAILURE(MoveMarkedInto(program, results, target.str(), "Move similar patches"));
    EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).starts_with("Moved 1 patch")) << Text(item(IDC_RESULTS_STATUS));
  };
  const auto undoPutsTheVariantBack = [&] {
    ASSERT_TRUE(::IsWindowEnabled(item(IDC_RESULTS_UNDO)));
    ::PostMessageW(item(IDC_RESULTS_UNDO), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Put back "); }))
        << Text(item(IDC_RESULTS_STATUS));
    // After a later search, with the word that a new one lists them again.
    EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).starts_with("Put back 1 patch; 0 could not be put back."))
        << Text(item(IDC_RESULTS_STATUS));
    EXPECT_EQ(ReadFile(tree / "Bank\\c.pch"), kTwoLines);
    EXPECT_FALSE(std::filesystem::exists(NativePath(target / "Bank\\c.pch")));
  };
  list.Check(c, true);
  ASSERT_TRUE(list.Checked(c));
  EXPECT_EQ(list.Cell(c, RESULTS_COLUMN_KEEP), "move");
  moveMarkedIntoTarget();
  EXPECT_FALSE(std::filesystem::exists(NativePath(tree / "Bank\\c.pch")));
  EXPECT_EQ(ReadFile(target / "Bank\\c.pch"), kTwoLines);
  ASSERT_EQ(list.Rows(), 3);
  EXPECT_EQ(list.Find("    c.pch"), -1);

  undoPutsTheVariantBack();
  EXPECT_EQ(ReadFile(tree / "Bank\\b.pch"), kOneLine);
  EXPECT_EQ(ReadFile(tree / "a.pch"), kTwin);
  ASSERT_EQ(list.Rows(), 4);
  // Marked again, as before the move: measured from a, kept meanwhile.
  EXPECT_EQ(list.Cell(list.Find("    c.pch"), RESULTS_COLUMN_REPORT), "2 lines");

  // The duplicates' tab shows its own (empty) list in the same columns,
  // and the variants come back with the Similar tab.
  ::SendMessageW(tabs, TCM_SETCURFOCUS, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return ::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 0; }));
  EXPECT_EQ(list.Rows(), 0);
  EXPECT_EQ(::SendMessageW(heading, HDM_GETITEMCOUNT, 0, 0), 7);
  EXPECT_TRUE(::IsWindowVisible(item(IDC_RESULTS_MARK_BY_RULE)));
  ::SendMessageW(tabs, TCM_SETCURFOCUS, 1, 0);
  ASSERT_TRUE(WaitFor([&] { return list.Rows() == 4; }));
  EXPECT_EQ(::SendMessageW(heading, HDM_GETITEMCOUNT, 0, 0), 7);

  // A move, then a search without "Similar within": the tab stays for its
  // Undo, which still puts the variant back.
  list.Check(list.Find("    c.pch"), true);
  moveMarkedIntoTarget();
  program.SetBox(IDC_SIMILAR, false);
  ASSERT_TRUE(program.RunToTheEnd()) << program.ItemText(IDC_LABEL_STATUS);
  program.Click(IDC_RESULTS);
  ASSERT_EQ(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  ::SendMessageW(tabs, TCM_SETCURFOCUS, 1, 0);
  ASSERT_TRUE(WaitFor([&] { return ::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 1; }));
  EXPECT_TRUE(Text(item(IDC_RESULTS_MODE)).starts_with("The last search did not look for similar patches"))
      << Text(item(IDC_RESULTS_MODE));
  undoPutsTheVariantBack();
}

// The Similar tab acts as the duplicates' does: Mark by rule keeps the
// newest and can be limited to some folders, Space ticks every selected
// row, the filter and the sort narrow and order its list, and the counts
// follow a move.
TEST(WindowTest, ResultsWindowSimilarTabMarksByRuleFiltersSortsAndCounts) {
  TempDir tree;
  tree.Write("a.pch", kTwin);
  tree.Write("Bank\\b.pch", kOneLine);
  tree.Write("Bank\\c.pch", kTwoLines);
  // b was saved last.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(NativePath(tree / "a.pch"), now - std::chrono::hours(5));
  std::filesystem::last_write_time(NativePath(tree / "Bank\\b.pch"), now - std::chrono::hours(1));
  std::filesystem::last_write_time(NativePath(tree / "Bank\\c.pch"), now - std::chrono::hours(3));
  TempDir target;
  WindowProgram program;
  HWND results = SearchSimilarAndOpenResults(program, tree.str());
  ASSERT_NE(results, nullptr) << program.ItemText(IDC_LABEL_STATUS);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  HWND tabs = item(IDC_RESULTS_TABS);
  ASSERT_EQ(::SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  ASSERT_EQ(list.Rows(), 4);
  const auto row = [&](const char* name) { return list.Find(std::string("    ") + name); };
  const auto status = [&] { return Text(item(IDC_RESULTS_STATUS)); };
  const auto markByRule = [&](const std::wstring& onlyUnder, bool& newestOffered) {
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(IDC_RESULTS_MARK_BY_RULE)) != FALSE; }));
    ::PostMessageW(item(IDC_RESULTS_MARK_BY_RULE), BM_CLICK, 0, 0);
    HWND rules = nullptr;
    ASSERT_NE(rules = program.WaitForMessageBox("Mark by rule"), nullptr);
    ExpectNothingClipped(rules);
    newestOffered = ::SendMessageW(::GetDlgItem(rules, IDC_MARK_RULE_BASE), BM_GETCHECK, 0, 0) == BST_CHECKED;
    ::SendMessageW(::GetDlgItem(rules, IDC_MARK_ONLY_UNDER), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(onlyUnder.c_str()));
    ::PostMessageW(::GetDlgItem(rules, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return status().starts_with("Marked "); })) << status();
  };

  // The newest stays, and the distances are from it.
  bool newestOffered = false;
  markByRule(L"", newestOffered);
  EXPECT_TRUE(newestOffered);
  EXPECT_TRUE(status().starts_with("Marked 2 patches to be moved")) << status();
  EXPECT_TRUE(list.Checked(row("a.pch")));
  EXPECT_FALSE(list.Checked(row("b.pch")));
  EXPECT_TRUE(list.Checked(row("c.pch")));
  EXPECT_EQ(list.Cell(row("b.pch"), RESULTS_COLUMN_REPORT), "kept");
  EXPECT_EQ(list.Cell(row("a.pch"), RESULTS_COLUMN_REPORT), "1 line");
  EXPECT_EQ(list.Cell(row("c.pch"), RESULTS_COLUMN_REPORT), "1 line");

  // Space on two selected rows clears both, and again ticks both.
  list.Select(row("a.pch"));
  list.Select(row("c.pch"), false);
  ::PostMessageW(item(IDC_RESULTS_LIST), WM_KEYDOWN, VK_SPACE, 0);
  ::PostMessageW(item(IDC_RESULTS_LIST), WM_KEYUP, VK_SPACE, 0);
  ASSERT_TRUE(WaitFor([&] { return !list.Checked(row("a.pch")) && !list.Checked(row("c.pch")); }));
  ::PostMessageW(item(IDC_RESULTS_LIST), WM_KEYDOWN, VK_SPACE, 0);
  ::PostMessageW(item(IDC_RESULTS_LIST), WM_KEYUP, VK_SPACE, 0);
  ASSERT_TRUE(WaitFor([&] { return list.Checked(row("a.pch")) && list.Checked(row("c.pch")); }));
  EXPECT_FALSE(list.Checked(row("b.pch")));

  // The filter narrows this list; the sort orders it within the group.
  const std::wstring nowhere = L"nowhere";
  ::SendMessageW(item(IDC_RESULTS_PATH_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(nowhere.c_str()));
  ASSERT_TRUE(WaitFor([&] { return list.Rows() == 0; }));
  EXPECT_EQ(Text(item(IDC_RESULTS_SHOWN)), "No path contains this text");
  ::SendMessageW(item(IDC_RESULTS_PATH_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  ASSERT_TRUE(WaitFor([&] { return list.Rows() == 4; }));
  list.ClickFirstHeading();
  list.ClickFirstHeading();
  ASSERT_TRUE(WaitFor([&] { return list.Cell(1, RESULTS_COLUMN_PATCH) == "    c.pch"; })) << list.Cell(1, 0);
  EXPECT_EQ(list.Cell(3, RESULTS_COLUMN_PATCH), "    a.pch");

  // Only under Bank: a, outside it, stays, and both in it are marked.
  markByRule(Wide(tree / "Bank"), newestOffered);
  EXPECT_TRUE(status().starts_with("Marked 2 patches to be moved")) << status();
  EXPECT_FALSE(list.Checked(row("a.pch")));
  EXPECT_TRUE(list.Checked(row("b.pch")));
  EXPECT_TRUE(list.Checked(row("c.pch")));

  // Moved away, they leave a group of one, which goes; the counts follow.
  ASSERT_NO_FATAL_FAILURE(MoveMarkedInto(program, results, target.str(), "Move similar patches"));
  EXPECT_TRUE(status().starts_with("Moved 2 patches")) << status();
  EXPECT_EQ(ReadFile(target / "Bank\\c.pch"), kTwoLines);
  EXPECT_EQ(list.Rows(), 0);
  EXPECT_EQ(TabTitles(program.Id(), tabs)[1], "Similar (0)");
  EXPECT_TRUE(Text(item(IDC_RESULTS_TOTALS)).starts_with("Patches: 1 ")) << Text(item(IDC_RESULTS_TOTALS));

  ::PostMessageW(item(IDC_RESULTS_UNDO), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return status().starts_with("Put back "); })) << status();
  EXPECT_EQ(ReadFile(tree / "Bank\\b.pch"), kOneLine);
  EXPECT_EQ(ReadFile(tree / "Bank\\c.pch"), kTwoLines);
  EXPECT_EQ(list.Rows(), 4);
  EXPECT_EQ(TabTitles(program.Id(), tabs)[1], "Similar (1)");
  EXPECT_TRUE(Text(item(IDC_RESULTS_TOTALS)).starts_with("Patches: 3 ")) << Text(item(IDC_RESULTS_TOTALS));
}

// A copy moved from the Similar tab leaves the Duplicates tab too, and its
// undo brings it back there.
TEST(WindowTest, ResultsWindowAMoveFromOneTabChangesTheOtherToo) {
  TempDir tree, target;
  tree.Write("Bank\\b.pch", kOneLine);
  tree.Write("Copy\\b.pch", kOneLine);
  tree.Write("Bank\\c.pch", kTwoLines);
  WindowProgram program;
  HWND results = SearchSimilarAndOpenResults(program, tree.str());
  ASSERT_NE(results, nullptr) << program.ItemText(IDC_LABEL_STATUS);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const auto status = [&] { return Text(item(IDC_RESULTS_STATUS)); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  HWND tabs = item(IDC_RESULTS_TABS);
  ASSERT_EQ(TabTitles(program.Id(), tabs)[0], "Duplicates (1)");
  ::SendMessageW(tabs, TCM_SETCURFOCUS, 1, 0);
  ASSERT_TRUE(WaitFor([&] { return ::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 1 && list.Rows() == 4; }))
      << list.Rows();
  // The copy in Copy: the row whose folder column names it.
  int row = -1;
  for (int r = 0; r < list.Rows(); ++r)
    if (list.Cell(r, RESULTS_COLUMN_PATCH) == "    b.pch" && list.Cell(r, RESULTS_COLUMN_FOLDER).ends_with("Copy"))
      row = r;
  ASSERT_GE(row, 0);
  list.Check(row, true);
  ASSERT_NO_FATAL_FAILURE(MoveMarkedInto(program, results, target.str(), "Move similar patches"));
  EXPECT_TRUE(status().starts_with("Moved 1 patch")) << status();
  EXPECT_EQ(ReadFile(target / "Copy\\b.pch"), kOneLine);
  EXPECT_EQ(TabTitles(program.Id(), tabs)[0], "Duplicates (0)");
  EXPECT_TRUE(Text(item(IDC_RESULTS_TOTALS)).starts_with("Patches: 2 ")) << Text(item(IDC_RESULTS_TOTALS));

  ::PostMessageW(item(IDC_RESULTS_UNDO), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return status().starts_with("Put back "); })) << status();
  EXPECT_EQ(ReadFile(tree / "Copy\\b.pch"), kOneLine);
  EXPECT_EQ(TabTitles(program.Id(), tabs)[0], "Duplicates (1)");
  EXPECT_TRUE(Text(item(IDC_RESULTS_TOTALS)).starts_with("Patches: 3 ")) << Text(item(IDC_RESULTS_TOTALS));
  ::SendMessageW(tabs, TCM_SETCURFOCUS, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return ::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 0; }));
  EXPECT_EQ(list.Rows(), 3);
}

// Open and Show in Explorer on a patch deleted after the run: each says it
// is gone instead of handing the shell a path that is not there.
TEST(WindowTest, ResultsWindowSaysWhenTheSelectedPatchIsGone) {
  TempDir tree;
  const std::vector<std::string> twins = {"Bank\\a.pch", "Bank\\b.pch", "Copy\\c.pch"};
  for (const std::string& name : twins) tree.Write(name, kTwin);
  WindowProgram program;
  program.SetRoot(tree.str());
  ASSERT_TRUE(program.RunToTheEnd());
  HWND results = OpenResults(program);
  ASSERT_NE(results, nullptr);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  ASSERT_EQ(list.Rows(), 4);

  struct Case {
    int button;
    std::string path;
    std::string name;
  };
  const Case cases[] = {{IDC_RESULTS_OPEN, twins[1], "b.pch"}, {IDC_RESULTS_SHOW_IN_EXPLORER, twins[2], "c.pch"}};
  for (const Case& gone : cases) {
    SCOPED_TRACE(gone.name);
    ASSERT_TRUE(std::filesystem::remove(NativePath(tree / gone.path)));
    const int row = list.Find("    " + gone.name);
    ASSERT_GE(row, 0);
    list.Select(row);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(gone.button)) != FALSE; }));
    ::PostMessageW(item(gone.button), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] {
      return Text(item(IDC_RESULTS_STATUS))
          .ends_with(gone.name + " is no longer there: it was moved or deleted after the run.");
    })) << Text(item(IDC_RESULTS_STATUS));
  }
}

// The clipboard's text, as another program pastes it.
std::string ClipboardText() {
  std::string text;
  if (!::OpenClipboard(nullptr)) return text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data))) {
      text = Narrow(wide);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

TEST(WindowTest, ResultsWindowCopiesTheSelectedPatchsWholePath) {
  TempDir tree;
  for (const char* name : {"Bank\\a.pch", "Bank\\b.pch"}) tree.Write(name, kTwin);
  WindowProgram program;
  program.SetRoot(tree.str());
  ASSERT_TRUE(program.RunToTheEnd());
  HWND results = OpenResults(program);
  ASSERT_NE(results, nullptr);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  // Nothing to copy from a group's row.
  list.Select(list.Find("2 patches: a.pch"));
  EXPECT_FALSE(::IsWindowEnabled(item(IDC_RESULTS_COPY_PATH)));

  const int row = list.Find("    b.pch");
  ASSERT_GE(row, 0);
  list.Select(row);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(IDC_RESULTS_COPY_PATH)) != FALSE; }));
  ::PostMessageW(item(IDC_RESULTS_COPY_PATH), BM_CLICK, 0, 0);
  const std::string path = tree / "Bank\\b.pch";
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)) == "Copied " + path + " to the clipboard."; }))
      << Text(item(IDC_RESULTS_STATUS));
  EXPECT_EQ(ClipboardText(), path);
}

// Mark by rule takes its rules in the order the dialog lists them: Up and
// Down move the rule last focused, and the order comes back next time.
TEST(WindowTest, ResultsWindowMarkByRuleTakesTheRulesInTheirListedOrder) {
  TempDir tree;
  tree.Write("a.pch", kTwin);
  tree.Write("Bank\\Longer folder\\b.pch", kTwin);
  // b, on the longer path, was saved last.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(NativePath(tree / "a.pch"), now - std::chrono::hours(5));
  std::filesystem::last_write_time(NativePath(tree / "Bank\\Longer folder\\b.pch"), now - std::chrono::hours(1));
  WindowProgram program;
  program.SetRoot(tree.str());
  ASSERT_TRUE(program.RunToTheEnd());
  HWND results = OpenResults(program);
  ASSERT_NE(results, nullptr);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  const auto markByRule = [&](const std::function<void(HWND)>& choose) {
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(item(IDC_RESULTS_MARK_BY_RULE)) != FALSE; }));
    ::PostMessageW(item(IDC_RESULTS_MARK_BY_RULE), BM_CLICK, 0, 0);
    HWND rules = nullptr;
    ASSERT_NE(rules = program.WaitForMessageBox("Mark by rule"), nullptr);
    ExpectNothingClipped(rules);
    choose(rules);
    ::PostMessageW(::GetDlgItem(rules, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Marked 1 patch"); }))
        << Text(item(IDC_RESULTS_STATUS));
  };
  const auto box = [](HWND rules, int i) { return ::GetDlgItem(rules, IDC_MARK_RULE_BASE + i); };
  const auto ticked = [&](HWND rules, int i) { return ::SendMessageW(box(rules, i), BM_GETCHECK, 0, 0) == BST_CHECKED; };

  // The newest, then the shortest path: b stays.
  ASSERT_NO_FATAL_FAILURE(markByRule([&](HWND rules) {
    EXPECT_EQ(Text(box(rules, 2)), "Keep the &shortest path");
    ::SendMessageW(box(rules, 0), BM_CLICK, 0, 0);
    ::SendMessageW(box(rules, 2), BM_CLICK, 0, 0);
  }));
  const auto marked = [&](bool a, bool b) {
    return WaitFor([&] { return list.Checked(list.Find("    a.pch")) == a && list.Checked(list.Find("    b.pch")) == b; });
  };
  EXPECT_TRUE(marked(true, false));

  // Listed ticked first, in their order; the shortest path moved up: a stays.
  ASSERT_NO_FATAL_FAILURE(markByRule([&](HWND rules) {
    EXPECT_EQ(Text(box(rules, 0)), "Keep the &newest (last modified)");
    EXPECT_EQ(Text(box(rules, 1)), "Keep the &shortest path");
    EXPECT_TRUE(ticked(rules, 0) && ticked(rules, 1) && !ticked(rules, 2) && !ticked(rules, 3));
    // Clicked twice: focused, and ticked as it was.
    ::SendMessageW(box(rules, 1), BM_CLICK, 0, 0);
    ::SendMessageW(box(rules, 1), BM_CLICK, 0, 0);
    ::SendMessageW(::GetDlgItem(rules, IDC_MARK_RULE_UP), BM_CLICK, 0, 0);
    EXPECT_EQ(Text(box(rules, 0)), "Keep the &shortest path");
    EXPECT_EQ(Text(box(rules, 1)), "Keep the &newest (last modified)");
    EXPECT_TRUE(ticked(rules, 0) && ticked(rules, 1));
  }));
  EXPECT_TRUE(marked(false, true));

  ASSERT_NO_FATAL_FAILURE(markByRule([&](HWND rules) {
    EXPECT_EQ(Text(box(rules, 0)), "Keep the &shortest path");
    // Down, past the end: it stops at the last place.
    ::SendMessageW(box(rules, 0), BM_CLICK, 0, 0);
    ::SendMessageW(box(rules, 0), BM_CLICK, 0, 0);
    for (int press = 0; press < 5; ++press)
      ::SendMessageW(::GetDlgItem(rules, IDC_MARK_RULE_DOWN), BM_CLICK, 0, 0);
    EXPECT_EQ(Text(box(rules, 3)), "Keep the &shortest path");
    EXPECT_TRUE(ticked(rules, 3));
    EXPECT_EQ(Text(box(rules, 0)), "Keep the &newest (last modified)");
  }));
  EXPECT_TRUE(marked(true, false));
}

TEST(WindowTest, ResultsWindowMarksByRuleAndTheRecycleBinDeletesNothing) {
  TempDir tree;
  const std::vector<std::string> twins = {"Bank\\a.pch", "Bank\\b.pch", "Copy\\c.pch"};
  for (const std::string& name : twins) tree.Write(name, kTwin);
  // Rejected for its header, as the reader rejects converted patches.
  tree.Write("broken.pch", "[Header]\nInfo=Converted by a librarian\nVersion=3.0\n[/Header]\n");
  WindowProgram program;
  program.SetRoot(tree.str());
  ASSERT_TRUE(program.RunToTheEnd());
  HWND results = OpenResults(program);
  ASSERT_NE(results, nullptr);
  const auto item = [&](int id) { return ::GetDlgItem(results, id); };
  const ResultsList list(program.Id(), item(IDC_RESULTS_LIST));
  ASSERT_EQ(list.Rows(), 4);

  // The file that failed is on the Errors tab, named with its reason.
  HWND errors = item(IDC_RESULTS_ERRORS);
  ASSERT_EQ(::SendMessageW(errors, LB_GETCOUNT, 0, 0), 1);
  wchar_t reason[1024] = {};
  ::SendMessageW(errors, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(reason));
  EXPECT_NE(Narrow(reason).find("broken.pch"), std::string::npos) << Narrow(reason);

  // Mark by rule, with the copies' folder protected: what is in it stays,
  // the others are marked.
  ::PostMessageW(item(IDC_RESULTS_MARK_BY_RULE), BM_CLICK, 0, 0);
  HWND rules = nullptr;
  ASSERT_NE(rules = program.WaitForMessageBox("Mark by rule"), nullptr);
  ExpectNothingClipped(rules);
  ExpectOwnedAndOver(rules, results);
  ::SendMessageW(::GetDlgItem(rules, IDC_MARK_RULE_BASE + 3), BM_CLICK, 0, 0);
  const std::wstring protect = Wide(tree / "Copy");
  ::SendMessageW(::GetDlgItem(rules, IDC_MARK_PROTECTED), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(protect.c_str()));
  ::PostMessageW(::GetDlgItem(rules, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Marked "); }))
      << Text(item(IDC_RESULTS_STATUS));
  EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).starts_with("Marked 2 patches to be moved"))
      << Text(item(IDC_RESULTS_STATUS));
  // Clear marks: the status no longer tells of marks; the rules, as chosen,
  // mark them again.
  ::PostMessageW(item(IDC_RESULTS_CLEAR_MARKS), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)) == "No patch is marked to be moved."; }))
      << Text(item(IDC_RESULTS_STATUS));
  for (int row = 0; row < list.Rows(); ++row) EXPECT_FALSE(list.Checked(row)) << row;
  ::PostMessageW(item(IDC_RESULTS_MARK_BY_RULE), BM_CLICK, 0, 0);
  ASSERT_NE(rules = program.WaitForMessageBox("Mark by rule"), nullptr);
  ::PostMessageW(::GetDlgItem(rules, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Marked 2 patches to be moved"); }))
      << Text(item(IDC_RESULTS_STATUS));
  const int a = list.Find("    a.pch"), b = list.Find("    b.pch"), c = list.Find("    c.pch");
  EXPECT_TRUE(list.Checked(a));
  EXPECT_TRUE(list.Checked(b));
  EXPECT_FALSE(list.Checked(c));
  EXPECT_EQ(list.Cell(c, RESULTS_COLUMN_KEEP), "keep (protected)");
  list.Check(c, true);
  EXPECT_FALSE(list.Checked(c));
  EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).ends_with("is in a protected folder and stays."))
      << Text(item(IDC_RESULTS_STATUS));
  ExpectEllipsisAndWholeTip(program.Id(), item(IDC_RESULTS_STATUS));

  // A click on a heading sorts the members within their groups, a second
  // one the other way round; the marks stay with their patches.
  list.ClickFirstHeading();
  ASSERT_TRUE(WaitFor([&] { return list.Cell(1, RESULTS_COLUMN_PATCH) == "    a.pch"; }));
  list.ClickFirstHeading();
  ASSERT_TRUE(WaitFor([&] { return list.Cell(1, RESULTS_COLUMN_PATCH) == "    c.pch"; }))
      << list.Cell(1, RESULTS_COLUMN_PATCH);
  EXPECT_EQ(list.Cell(3, RESULTS_COLUMN_PATCH), "    a.pch");
  EXPECT_FALSE(list.Checked(1));
  EXPECT_TRUE(list.Checked(3));
  list.ClickFirstHeading();
  ASSERT_TRUE(WaitFor([&] { return list.Cell(1, RESULTS_COLUMN_PATCH) == "    a.pch"; }));

  // The Recycle Bin, confirmed. Under Wine it cannot take a file without
  // the risk of deleting it, so each one stays where it is, and says why.
  ::PostMessageW(item(IDC_RESULTS_MOVE_TO_TRASH), BM_CLICK, 0, 0);
  HWND confirm = program.WaitForMessageBox("Move duplicates");
  ASSERT_NE(confirm, nullptr);
  ::PostMessageW(::GetDlgItem(confirm, IDYES), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Text(item(IDC_RESULTS_STATUS)).starts_with("Moved "); }))
      << Text(item(IDC_RESULTS_STATUS));
  if (RunningUnderWine()) {
    EXPECT_TRUE(Text(item(IDC_RESULTS_STATUS)).starts_with("Moved 0 patches (0 bytes); 2 skipped."))
        << Text(item(IDC_RESULTS_STATUS));
    HWND summary = program.WaitForMessageBox("Moved duplicates");
    ASSERT_NE(summary, nullptr);
    ExpectOwnedAndOver(summary, results);
    ::PostMessageW(summary, WM_COMMAND, IDOK, 0);
    for (const std::string& name : twins) EXPECT_EQ(ReadFile(tree / name), kTwin) << name;
    EXPECT_EQ(list.Rows(), 4);
    EXPECT_TRUE(list.Checked(a));
  }
}

}  // namespace

// A dialog of the program's on show with the caption `caption`, once
// shown; nullptr when none comes. The import window is a dialog too, so a
// question over it is found by its caption, not as the first one on show.
HWND DialogShown(const WindowProgram& program, std::string_view caption) {
  HWND dialog = nullptr;
  WaitFor([&] {
    for (HWND window : WindowsOf(program.Id(), L"#32770"))
      if (::IsWindowVisible(window) && Text(window) == caption) dialog = window;
    return dialog != nullptr;
  });
  return dialog;
}

HWND ImportDialog(const WindowProgram& program) { return DialogShown(program, "Import a pack"); }

std::string DialogText(HWND dialog, int id) { return Text(::GetDlgItem(dialog, id)); }

void SetDialogText(HWND dialog, int id, const std::string& text) {
  const std::wstring wide = Wide(text);
  ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// "Import a pack ..." opens beside the main window on its root, with no
// pack yet; a pack typed names the folder and lets Check go; Close hides it.
TEST(WindowTest, ImportOpensOnTheRootAndTheFolderFollowsThePack) {
  TempDir tree;
  tree.Write("Library\\one.pch", kTwin);
  WindowProgram program;
  program.SetRoot(tree / "Library");
  EXPECT_EQ(program.ItemText(IDC_IMPORT), "Import a pack ...");
  program.Click(IDC_IMPORT);
  HWND dialog = ImportDialog(program);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(::GetWindow(dialog, GW_OWNER), program.Window());
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_LIBRARY), tree / "Library");
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_PACK), "");
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_COMPARING), "Comparing 6 sections, no variants looked for.");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_IMPORT_CHECK)));
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_COPY), "Copy 0 into the library");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_IMPORT_COPY)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_IMPORT_UNDO)));
  SetDialogText(dialog, IDC_IMPORT_PACK, tree / "Bank.zip");
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_FOLDER), "Bank");
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_IMPORT_CHECK)));
  ExpectNothingClipped(dialog);
  ExpectOneLineEditsSunken(dialog);
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
  // Opened again, it keeps what it held.
  program.Click(IDC_IMPORT);
  ASSERT_EQ(ImportDialog(program), dialog);
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_PACK), tree / "Bank.zip");
}

// A library of two sounds and a pack of a new patch, one the library has,
// a variant of one of its patches and a repeat of the new one: as a folder
// and as a zip archive.
struct ImportFixture {
  TempDir tree;
  std::string library = tree / "Library";
  std::string folder = tree / "Bank";
  std::string archive = tree / "Bank.zip";
  std::string fresh = PatchText("3 9 9 0 \n", "0 5 0 0 2 0 1 \n", "1 3 4 1 1 12 0 \n");
  std::string nearby = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 65 0 12 0 \n");
  ImportFixture() {
    tree.Write("Library\\one.pch", kTwin);
    tree.Write("Library\\two.pch", kOtherPolyModules);
    tree.Write("Bank\\fresh.pch", fresh);
    tree.Write("Bank\\same.pch", kTwin);
    tree.Write("Bank\\near.pch", nearby);
    tree.Write("Bank\\sub\\again.pch", fresh);
    tree.Write("Bank.zip",
               StoredZip({{"fresh.pch", fresh}, {"same.pch", kTwin}, {"near.pch", nearby}, {"sub/again.pch", fresh}}));
  }
};

// Check lists the pack's patches with their classes, selecting one shows
// its comparison, Copy asks once and copies the new one and the variant
// into the library, Undo takes them away.
TEST(WindowTest, ImportChecksCopiesAndUndoes) {
  ImportFixture f;
  WindowProgram program;
  program.SetRoot(f.library);
  program.SetBox(IDC_SIMILAR, true);
  program.Click(IDC_IMPORT);
  HWND dialog = ImportDialog(program);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_COMPARING), "Comparing 6 sections, variants within 2 lines.");
  // The same pack as a folder and as a zip: the same classes, copies and
  // undo.
  for (const std::string& pack : {f.folder, f.archive}) {
    SCOPED_TRACE(pack);
    SetDialogText(dialog, IDC_IMPORT_PACK, pack);
    // Another pack drops the list of the one before.
    ASSERT_TRUE(WaitFor([&] { return DialogText(dialog, IDC_IMPORT_COUNTS).empty(); }))
        << DialogText(dialog, IDC_IMPORT_COUNTS);
    ::SendMessageW(::GetDlgItem(dialog, IDC_IMPORT_CHECK), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return DialogText(dialog, IDC_IMPORT_COUNTS) != ""; })) << DialogText(dialog, IDC_IMPORT_STATUS);
    EXPECT_EQ(DialogText(dialog, IDC_IMPORT_COUNTS), "1 new, 1 variant, 1 already there, 1 repeat.");
    const ResultsList list(program.Id(), ::GetDlgItem(dialog, IDC_IMPORT_LIST));
    ASSERT_EQ(list.Rows(), 4);
    const struct {
      const char* path;
      const char* kind;
      const char* names;
      bool ticked;
    } rows[] = {
        {"fresh.pch", "new", "", true},
        {"same.pch", "already there", "one.pch", false},
        {"near.pch", "variant", "one.pch", true},
        {"sub/again.pch", "repeat", "fresh.pch", false},
    };
    for (const auto& row : rows) {
      const int at = list.Find(row.path);
      ASSERT_GE(at, 0) << row.path;
      EXPECT_EQ(list.Cell(at, IMPORT_COLUMN_KIND), row.kind) << row.path;
      EXPECT_EQ(list.Cell(at, IMPORT_COLUMN_NAMES), row.names) << row.path;
      EXPECT_EQ(list.Checked(at), row.ticked) << row.path;
    }
    EXPECT_EQ(list.Cell(list.Find("near.pch"), IMPORT_COLUMN_DETAIL), "1 line apart");
    // The variant's comparison with the library patch it names.
    list.Select(list.Find("near.pch"));
    EXPECT_TRUE(WaitFor([&] { return DialogText(dialog, IDC_IMPORT_COMPARE).find("Not duplicates") != std::string::npos; }))
        << DialogText(dialog, IDC_IMPORT_COMPARE);
    EXPECT_EQ(DialogText(dialog, IDC_IMPORT_COPY), "Copy 2 into the library");

    ::PostMessageW(::GetDlgItem(dialog, IDC_IMPORT_COPY), BM_CLICK, 0, 0);
    HWND question = DialogShown(program, "Copy into the library");
    ASSERT_NE(question, nullptr);
    ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor([&] { return DialogText(dialog, IDC_IMPORT_STATUS).starts_with("Copied 2 patches into "); }))
        << DialogText(dialog, IDC_IMPORT_STATUS);
    EXPECT_EQ(ReadFile(f.tree / "Library\\Bank\\fresh.pch"), f.fresh);
    EXPECT_EQ(ReadFile(f.tree / "Library\\Bank\\near.pch"), f.nearby);
    EXPECT_FALSE(Exists(f.tree / "Library\\Bank\\same.pch"));
    ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_IMPORT_UNDO)));
    ::SendMessageW(::GetDlgItem(dialog, IDC_IMPORT_UNDO), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return DialogText(dialog, IDC_IMPORT_STATUS).starts_with("Undo: took away 2 copies"); }))
        << DialogText(dialog, IDC_IMPORT_STATUS);
    EXPECT_FALSE(Exists(f.tree / "Library\\Bank\\fresh.pch"));
    EXPECT_FALSE(Exists(f.tree / "Library\\Bank\\near.pch"));
    EXPECT_EQ(ReadFile(f.tree / "Library\\one.pch"), kTwin);
  }
}

// An archive the program is started with (a file dropped onto its icon)
// opens the import with it.
TEST(WindowTest, AnArchiveGivenOnTheCommandLineOpensTheImport) {
  ImportFixture f;
  ASSERT_TRUE(IsReadableArchive(f.archive));
  WindowProgram program(f.archive);
  HWND dialog = ImportDialog(program);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_PACK), f.archive);
  EXPECT_EQ(DialogText(dialog, IDC_IMPORT_FOLDER), "Bank");
}
