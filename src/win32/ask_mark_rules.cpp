#include "ask_mark_rules.h"

#include <algorithm>

#include "control_ids.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

// The rules a box stands for, in the order they are taken; the first in the
// list is always the last word. The boxes' texts are in the dialog's
// template.
constexpr KeepRule kRules[] = {KeepRule::Newest, KeepRule::Oldest, KeepRule::ShortestPath, KeepRule::LongestPath};
constexpr int kRuleCount = 4;

struct Asking {
  const MarkRulesChoice* current;
  MarkRulesChoice choice;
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

void Show(HWND dialog, const MarkRulesChoice& current) {
  for (int i = 0; i < kRuleCount; ++i) {
    const bool ticked = std::find(current.rules.begin(), current.rules.end(), kRules[i]) != current.rules.end();
    ::CheckDlgButton(dialog, IDC_MARK_RULE_BASE + i, ticked ? BST_CHECKED : BST_UNCHECKED);
  }
  std::wstring folders;
  for (const std::string& folder : current.protectedFolders) folders += Wide(folder) + L"\r\n";
  ::SetDlgItemTextW(dialog, IDC_MARK_PROTECTED, folders.c_str());
  std::wstring onlyUnder;
  for (const std::string& folder : current.onlyUnder) onlyUnder += Wide(folder) + L"\r\n";
  ::SetDlgItemTextW(dialog, IDC_MARK_ONLY_UNDER, onlyUnder.c_str());
  ::CheckDlgButton(dialog, IDC_MARK_INCLUDE_EMPTY, current.includeAllComparedMissing ? BST_CHECKED : BST_UNCHECKED);
}

MarkRulesChoice Take(HWND dialog) {
  MarkRulesChoice choice;
  choice.rules.clear();
  for (int i = 0; i < kRuleCount; ++i)
    if (::IsDlgButtonChecked(dialog, IDC_MARK_RULE_BASE + i) == BST_CHECKED) choice.rules.push_back(kRules[i]);
  choice.rules.push_back(KeepRule::First);
  choice.protectedFolders = Lines(Utf8(WindowText(::GetDlgItem(dialog, IDC_MARK_PROTECTED))));
  choice.includeAllComparedMissing = ::IsDlgButtonChecked(dialog, IDC_MARK_INCLUDE_EMPTY) == BST_CHECKED;
  choice.onlyUnder = Lines(Utf8(WindowText(::GetDlgItem(dialog, IDC_MARK_ONLY_UNDER))));
  return choice;
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    Show(dialog, *reinterpret_cast<Asking*>(lParam)->current);
    CenterOver(dialog, ::GetWindow(dialog, GW_OWNER));
    ::SetFocus(::GetDlgItem(dialog, IDC_MARK_RULE_BASE));
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    reinterpret_cast<Asking*>(::GetWindowLongPtrW(dialog, DWLP_USER))->choice = Take(dialog);
    ::EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    ::EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

std::optional<MarkRulesChoice> AskMarkRules(HINSTANCE instance, HWND owner, const MarkRulesChoice& current) {
  Asking asking{&current, {}};
  if (::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MARK_RULES), owner, Procedure,
                        reinterpret_cast<LPARAM>(&asking)) != IDOK)
    return std::nullopt;
  return asking.choice;
}

}  // namespace pchdupes::win32
