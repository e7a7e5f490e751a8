/*
 * Asks for the mark rules in a modal dialog. AskMarkRules hands an Asking on its stack to the
 * dialog, and the procedure keeps it in DWLP_USER. At WM_INITDIALOG, Show reads each rule box's
 * template text, then fills the boxes, the folder lists and the tick from `current`. Focus on a
 * box records which one Up and Down move. MoveRule swaps rules and ticks between boxes. Only OK
 * builds a new choice, through Take; any other end returns nothing.
 */
#include "ask_mark_rules.h"

#include <string>
#include <utility>
#include <vector>

#include "control_ids.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

// The rules the template's boxes stand for at first, top to bottom; their
// texts are in the template. The boxes then show the rules in the order of
// the list (app::RuleList), and Up and Down move a rule in it.
constexpr KeepRule kRules[] = {KeepRule::Newest, KeepRule::Oldest, KeepRule::ShortestPath, KeepRule::LongestPath};
// Must equal the length of kRules; the boxes read are IDC_MARK_RULE_BASE to IDC_MARK_RULE_BASE +
// 3.
constexpr int kRuleCount = 4;

// Shared by AskMarkRules and the procedure for one modal run. It stays valid because
// DialogBoxParamW returns only once the dialog has ended. `current` is read by Show; `choice` is
// written only on OK.
struct Asking {
  const MarkRulesChoice* current = nullptr;
  MarkRulesChoice choice;
  std::wstring texts[kRuleCount];  // each rule's, as kRules orders them
  KeepRule shown[kRuleCount] = {};  // the rule of each box, top to bottom
  int lastFocused = 0;  // the box Up and Down move
};

// Linear search of kRules; a rule outside it, such as KeepRule::First, gets the first rule's text.
std::wstring& TextOf(Asking& asking, KeepRule rule) {
  for (int i = 0; i < kRuleCount; ++i)
    if (kRules[i] == rule) return asking.texts[i];
  return asking.texts[0];
}

// Records the rule in `shown` as well, since Take and MoveRule read a box's rule from there, not
// from its text.
void ShowBox(HWND dialog, Asking& asking, int box, KeepRule rule, bool ticked) {
  asking.shown[box] = rule;
  ::SetDlgItemTextW(dialog, IDC_MARK_RULE_BASE + box, TextOf(asking, rule).c_str());
  ::CheckDlgButton(dialog, IDC_MARK_RULE_BASE + box, ticked ? BST_CHECKED : BST_UNCHECKED);
}

// Swaps the rule of the box that had the focus with the one `by` away.
void MoveRule(HWND dialog, Asking& asking, int by) {
  // For example, Up on box 1 swaps boxes 1 and 0, while Down on box 3 gives `to` 4 and does
  // nothing. Both ticks are read before either box is rewritten, so each tick moves with its rule.
  // lastFocused follows the rule, so pressing Up again keeps moving it.
  const int from = asking.lastFocused, to = from + by;
  if (to < 0 || to >= kRuleCount) return;
  const KeepRule moving = asking.shown[from], other = asking.shown[to];
  const bool movingTicked = ::IsDlgButtonChecked(dialog, IDC_MARK_RULE_BASE + from) == BST_CHECKED;
  const bool otherTicked = ::IsDlgButtonChecked(dialog, IDC_MARK_RULE_BASE + to) == BST_CHECKED;
  ShowBox(dialog, asking, to, moving, movingTicked);
  ShowBox(dialog, asking, from, other, otherTicked);
  asking.lastFocused = to;
}

// Splits at '\n', trims trailing '\r' and spaces, keeps leading spaces and drops empty lines: "a
// \r\n\r\nb" gives {"a", "b"}, and "" gives none. Looping while `from` equals the size picks up a
// last line with no '\n'.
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

// The texts are read before any ShowBox call, because ShowBox overwrites them. Boxes past the end
// of RuleList's list keep their template text and their `shown` entry.
void Show(HWND dialog, Asking& asking) {
  const MarkRulesChoice& current = *asking.current;
  for (int i = 0; i < kRuleCount; ++i) asking.texts[i] = WindowText(::GetDlgItem(dialog, IDC_MARK_RULE_BASE + i));
  const std::vector<std::pair<KeepRule, bool>> list = app::RuleList(current.rules);
  for (int box = 0; box < kRuleCount && box < static_cast<int>(list.size()); ++box)
    ShowBox(dialog, asking, box, list[static_cast<std::size_t>(box)].first, list[static_cast<std::size_t>(box)].second);
  std::wstring folders;
  // Each folder is followed by "\r\n" for the multi-line edit; Lines undoes this on OK.
  for (const std::string& folder : current.protectedFolders) folders += Wide(folder) + L"\r\n";
  ::SetDlgItemTextW(dialog, IDC_MARK_PROTECTED, folders.c_str());
  std::wstring onlyUnder;
  for (const std::string& folder : current.onlyUnder) onlyUnder += Wide(folder) + L"\r\n";
  ::SetDlgItemTextW(dialog, IDC_MARK_ONLY_UNDER, onlyUnder.c_str());
  ::CheckDlgButton(dialog, IDC_MARK_INCLUDE_EMPTY, current.includeAllComparedMissing ? BST_CHECKED : BST_UNCHECKED);
}

// Rules come out in box order, ticked ones only, with KeepRule::First added last. For example,
// boxes ShortestPath (ticked), Newest, Oldest (ticked), LongestPath give {ShortestPath, Oldest,
// First}. clear drops whatever a fresh MarkRules starts with.
MarkRulesChoice Take(HWND dialog, const Asking& asking) {
  MarkRulesChoice choice;
  choice.rules.clear();
  for (int box = 0; box < kRuleCount; ++box)
    if (::IsDlgButtonChecked(dialog, IDC_MARK_RULE_BASE + box) == BST_CHECKED) choice.rules.push_back(asking.shown[box]);
  choice.rules.push_back(KeepRule::First);
  choice.protectedFolders = Lines(Utf8(WindowText(::GetDlgItem(dialog, IDC_MARK_PROTECTED))));
  choice.includeAllComparedMissing = ::IsDlgButtonChecked(dialog, IDC_MARK_INCLUDE_EMPTY) == BST_CHECKED;
  choice.onlyUnder = Lines(Utf8(WindowText(::GetDlgItem(dialog, IDC_MARK_ONLY_UNDER))));
  return choice;
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    Show(dialog, *reinterpret_cast<Asking*>(lParam));
    CenterOver(dialog, ::GetWindow(dialog, GW_OWNER));
    ::SetFocus(::GetDlgItem(dialog, IDC_MARK_RULE_BASE));
    // Returns FALSE because focus has already been set here; TRUE would let the dialog manager
    // move it.
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  Asking& asking = *reinterpret_cast<Asking*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  const int id = LOWORD(wParam);
  if (id >= IDC_MARK_RULE_BASE && id < IDC_MARK_RULE_BASE + kRuleCount && HIWORD(wParam) == BN_SETFOCUS) {
    asking.lastFocused = id - IDC_MARK_RULE_BASE;
    return TRUE;
  }
  if (id == IDC_MARK_RULE_UP || id == IDC_MARK_RULE_DOWN) {
    MoveRule(dialog, asking, id == IDC_MARK_RULE_UP ? -1 : 1);
    return TRUE;
  }
  if (id == IDOK) {
    asking.choice = Take(dialog, asking);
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
  Asking asking;
  asking.current = &current;
  if (::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MARK_RULES), owner, Procedure,
                        reinterpret_cast<LPARAM>(&asking)) != IDOK)
    return std::nullopt;
  return asking.choice;
}

}  // namespace pchdupes::win32
