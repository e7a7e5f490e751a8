/*
 * Turns the move workflow's questions and outcomes into Windows dialogs over a given owner window,
 * widening each UTF-8 text first. AskToMove builds a task dialog where Move all reports IDYES and
 * an optional shown-only button reports a private id. If the task dialog call fails, it falls back
 * to an OK/Cancel message box. It then maps the pressed id to an app::MoveAnswer. AskToGoAhead and
 * ShowMoveProblems are single message boxes.
 */
#include "move_questions.h"

#include <commctrl.h>

#include <vector>

#include "window_helpers.h"

namespace pchdupes::win32 {

app::MoveAnswer AskToMove(HINSTANCE instance, HWND owner, const app::MoveQuestionText& asked) {
  // The wide strings must outlive TaskDialogIndirect, because the config and the buttons hold only
  // their c_str pointers.
  const std::wstring question = Wide(asked.question), details = Wide(asked.details);
  const std::wstring caption = Wide(asked.caption);
  const std::wstring moveAll = Wide(asked.moveAll), moveShown = Wide(asked.moveShown);
  // 100 differs from IDYES and IDCANCEL, so the shown-only answer can be told apart from both
  // below.
  constexpr int kMoveShown = 100;
  std::vector<TASKDIALOG_BUTTON> buttons = {{IDYES, moveAll.c_str()}};
  // With an empty moveShown text only the Move all button appears, so ShownOnly can then never be
  // answered.
  if (!asked.moveShown.empty()) buttons.push_back({kMoveShown, moveShown.c_str()});
  TASKDIALOGCONFIG confirm{};
  confirm.cbSize = sizeof confirm;
  confirm.hwndParent = owner;
  confirm.hInstance = instance;
  confirm.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  confirm.dwCommonButtons = TDCBF_CANCEL_BUTTON;
  confirm.pszWindowTitle = caption.c_str();
  confirm.pszMainIcon = TD_INFORMATION_ICON;
  confirm.pszMainInstruction = question.c_str();
  confirm.pszContent = details.c_str();
  confirm.cButtons = static_cast<UINT>(buttons.size());
  confirm.pButtons = buttons.data();
  // Cancel is the default, so Enter alone moves nothing.
  confirm.nDefaultButton = IDCANCEL;
  int pressed = IDCANCEL;
  // The fallback box has no shown-only choice: OK maps to IDYES and so to All, and anything else
  // maps to IDCANCEL.
  if (FAILED(::TaskDialogIndirect(&confirm, &pressed, nullptr, nullptr))) {
    // Without the task dialog (an older comctl32): a plain question.
    pressed = MessageBoxOver(owner, question + L"\n\n" + details, caption.c_str(),
                             MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDOK
                  ? IDYES
                  : IDCANCEL;
  }
  if (pressed == kMoveShown) return app::MoveAnswer::ShownOnly;
  // Escape or closing the task dialog also gives IDCANCEL, and so Cancel.
  return pressed == IDYES ? app::MoveAnswer::All : app::MoveAnswer::Cancel;
}

bool AskToGoAhead(HWND owner, const std::string& caption, const std::string& question) {
  return MessageBoxOver(owner, Wide(question), Wide(caption).c_str(), MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) ==
         IDOK;
}

void ShowMoveProblems(HWND owner, const app::ActionEnd& end) {
  // For example, headline "Not moved" with lines a and b gives "Not moved:\n\na\nb", shown below
  // the status and a blank line.
  std::string listed = end.headline + ":\n";
  for (const std::string& line : end.listed) listed += "\n" + line;
  MessageBoxOver(owner, Wide(end.status + "\n\n" + listed), Wide(end.title).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace pchdupes::win32
