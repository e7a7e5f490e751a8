// The About box: borderless and black, the logo beside the twelve strings of
// the program's version information, the web and mail addresses as links.
// Made hidden at start, shown modally, closed by a click, Escape or Enter.
#pragma once

#include <windows.h>

#include "version_info.h"

namespace pchdupes::win32 {

class AboutBox {
public:
  AboutBox(HINSTANCE instance, VersionInfoValues values);
  ~AboutBox();
  AboutBox(const AboutBox&) = delete;
  AboutBox& operator=(const AboutBox&) = delete;

  static bool Register(HINSTANCE instance);
  // Makes the box, hidden. COM must be initialised (the logo is decoded here).
  bool Create();
  // Shows the box over `owner`, which is disabled meanwhile, until it is
  // closed.
  void ShowModal(HWND owner);

private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Layout(UINT dpi);
  void Paint();
  void Clicked(int id);
  void Close() { open_ = false; }
  static bool IsLink(int id);

  HINSTANCE instance_;
  VersionInfoValues values_;
  HWND window_ = nullptr;
  HBITMAP logo_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH black_ = nullptr;
  UINT dpi_ = 96;
  bool open_ = false;
};

}  // namespace pchdupes::win32
