#include "ask_mark_rules.h"

#include <algorithm>

#include "control_ids.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The rules a box stands for, in the order they are taken; the first in the
// list is always the last word.
constexpr KeepRule kRules[] = {KeepRule::Newest, KeepRule::Oldest, KeepRule::ShortestPath, KeepRule::LongestPath};
constexpr const wchar_t* kRuleTexts[] = {L"Keep the &newest (last modified)", L"Keep the &oldest",
                                         L"Keep the &shortest path", L"Keep the &longest path"};
constexpr int kRuleCount = 4;

struct Asking {
  MarkRulesChoice choice;
  bool chosen = false;
  bool done = false;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

void Take(HWND window, Asking& asking) {
  asking.choice.rules.clear();
  for (int i = 0; i < kRuleCount; ++i)
    if (::SendDlgItemMessageW(window, IDC_MARK_RULE_BASE + i, BM_GETCHECK, 0, 0) == BST_CHECKED)
      asking.choice.rules.push_back(kRules[i]);
  asking.choice.rules.push_back(KeepRule::First);
  asking.choice.protectedFolders = Lines(Utf8(WindowText(::GetDlgItem(window, IDC_MARK_PROTECTED))));
  asking.choice.includeAllComparedMissing =
      ::SendDlgItemMessageW(window, IDC_MARK_INCLUDE_EMPTY, BM_GETCHECK, 0, 0) == BST_CHECKED;
  asking.chosen = true;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE)
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  auto* asking = reinterpret_cast<Asking*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (asking == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        Take(window, *asking);
        asking->done = true;
      } else if (LOWORD(wParam) == IDCANCEL) {
        asking->done = true;
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE:
      asking->done = true;
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

bool RegisterAskMarkRules(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = PCHDUPES_MARK_RULES_CLASS;
  return ::RegisterClassExW(&windowClass) != 0;
}

std::optional<MarkRulesChoice> AskMarkRules(HINSTANCE instance, HWND owner, const MarkRulesChoice& current) {
  Asking asking;
  const UINT dpi = DpiOf(owner);
  const SIZE outer = OuterSize(440, 330, kStyle, dpi);
  RECT ownerPlace{};
  ::GetWindowRect(owner, &ownerPlace);
  HWND window = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, PCHDUPES_MARK_RULES_CLASS,
                                  L"Mark by rule", kStyle, ownerPlace.left + Scale(40, dpi),
                                  ownerPlace.top + Scale(60, dpi), outer.cx, outer.cy, owner, nullptr, instance,
                                  &asking);
  if (window == nullptr) return std::nullopt;
  HFONT font = CreateDialogFont(8, dpi);
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  constexpr DWORD box = child | WS_TABSTOP | BS_AUTOCHECKBOX;
  std::wstring folders;
  for (const std::string& folder : current.protectedFolders) folders += Wide(folder) + L"\r\n";
  std::vector<ControlSpec> controls = {
      {0, L"STATIC",
       L"In each group one patch stays and the others are marked to be moved. The ticked rules choose the one that "
       L"stays, the first rule first, the next one where the first finds a tie; the order of the list decides last.",
       child | SS_LEFT, 12, 10, 416, 42}};
  for (int i = 0; i < kRuleCount; ++i) controls.push_back({IDC_MARK_RULE_BASE + i, L"BUTTON", kRuleTexts[i], box, 24,
                                                           58 + 20 * i, 300, 17});
  controls.insert(controls.end(),
                  {{0, L"STATIC", L"&Protected folders, one a line: every patch in them stays and is never touched",
                    child | SS_LEFT, 12, 144, 416, 16},
                   {IDC_MARK_PROTECTED, L"EDIT", folders.c_str(),
                    child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 12,
                    162, 416, 90},
                   {IDC_MARK_INCLUDE_EMPTY, L"BUTTON", L"Mark groups with none of the compared sections too", box, 12,
                    260, 416, 17},
                   {IDOK, L"BUTTON", L"OK", child | WS_TABSTOP | BS_DEFPUSHBUTTON, 272, 292, 75, 25},
                   {IDCANCEL, L"BUTTON", L"Cancel", child | WS_TABSTOP | BS_PUSHBUTTON, 352, 292, 75, 25}});
  CreateControls(window, instance, controls, dpi, font);
  for (int i = 0; i < kRuleCount; ++i) {
    const bool ticked = std::find(current.rules.begin(), current.rules.end(), kRules[i]) != current.rules.end();
    ::SendDlgItemMessageW(window, IDC_MARK_RULE_BASE + i, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  ::SendDlgItemMessageW(window, IDC_MARK_INCLUDE_EMPTY, BM_SETCHECK,
                        current.includeAllComparedMissing ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SetFocus(::GetDlgItem(window, IDC_MARK_RULE_BASE));
  RunModal(window, owner, asking.done);
  ::DestroyWindow(window);
  ::DeleteObject(font);
  if (!asking.chosen) return std::nullopt;
  return asking.choice;
}

}  // namespace pchdupes::win32
