// The About box's logo: the JPEG picture stored in the program's resources,
// decoded with the Windows Imaging Component.
#pragma once

#include <windows.h>

namespace pchdupes::win32 {

// The picture of the RCDATA resource `id` as a 32-bit bitmap, or null when
// it is missing or cannot be decoded. COM must be initialised on the
// calling thread. The caller deletes it.
HBITMAP DecodeImageResource(HINSTANCE instance, int id);

}  // namespace pchdupes::win32
