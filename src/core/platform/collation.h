// The collation behind PathOrder: sort keys of paths with letter case
// ignored, from the system's own collator. One implementation per system:
// ICU's (collation_icu.cpp) or the sort keys of Windows (collation_windows.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>


namespace pchdupes {

// What the collator turns a path into before it takes the path's key, kept
// from one key to the next: a thread that makes many keys makes one of these
// and hands it to every call, so that a key costs no allocation for it. It
// belongs to that thread alone.
struct TSortKeyScratch {
#ifdef _WIN32
  std::wstring utf16;  // as the system's calls take text
#else
  std::u16string utf16;
#endif
};

struct PathCollator {
  // The collation of `locale`, named as ICU names it ("de_DE"; "" for the
  // root collation). A locale the system does not know gets the root one.
  static std::unique_ptr<PathCollator> Open(const std::string& locale);
  virtual ~PathCollator() = default;

  // Appends the sort key of a path taken as UTF-8 to `keys`. Bytes that are
  // not UTF-8 sort as replacement characters. The path's text as UTF-16 is
  // made in `scratch`, the calling thread's own.
  virtual void AppendSortKey(std::string_view path, std::string& keys, TSortKeyScratch& scratch) const = 0;
};

// The locale whose collation applies when the environment names none: the
// root collation where the default is the C locale, the user's locale on
// Windows.
std::string DefaultCollationLocale();

}  // namespace pchdupes
