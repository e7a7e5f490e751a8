#include "ask_mark_rules.h"

#include <algorithm>

#include "control_ids.h"
#include "modal_window.h"
#include "window_helpers.h"
#include "window_procedure.h"

namespace pchdupes::win32 {

namespace {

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
  auto* asking = WindowObject<Asking>(window, message, lParam);
  if (asking == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message != WM_COMMAND) return ModalWindowMessage(window, message, wParam, lParam, asking->done);
  if (LOWORD(wParam) == IDOK) {
    Take(window, *asking);
    asking->done = true;
  } else if (LOWORD(wParam) == IDCANCEL) {
    asking->done = true;
  }
  return 0;
}

}  // namespace

bool RegisterAskMarkRules(HINSTANCE instance) {
  return RegisterWindowClass(instance, PCHDUPES_MARK_RULES_CLASS, Procedure);
}

std::optional<MarkRulesChoice> AskMarkRules(HINSTANCE instance, HWND owner, const MarkRulesChoice& current) {
  Asking asking;
  ModalWindow ask(instance, owner, PCHDUPES_MARK_RULES_CLASS, L"Mark by rule", {440, 330}, &asking);
  if (!ask) return std::nullopt;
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
  ask.AddControls(controls);
  HWND window = ask.Window();
  for (int i = 0; i < kRuleCount; ++i) {
    const bool ticked = std::find(current.rules.begin(), current.rules.end(), kRules[i]) != current.rules.end();
    ::SendDlgItemMessageW(window, IDC_MARK_RULE_BASE + i, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  ::SendDlgItemMessageW(window, IDC_MARK_INCLUDE_EMPTY, BM_SETCHECK,
                        current.includeAllComparedMissing ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SetFocus(::GetDlgItem(window, IDC_MARK_RULE_BASE));
  ask.Run(asking.done);
  if (!asking.chosen) return std::nullopt;
  return asking.choice;
}

}  // namespace pchdupes::win32
