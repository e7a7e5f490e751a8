// The collation behind PathOrder: sort keys of paths with letter case
// ignored, from the system's own collator; and, for the versions of a sound,
// the same with the numbers in names compared as numbers. One implementation per system:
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
  // With `numbers`, a run of digits counts as the number it spells, so that
  // "v2" comes before "v10", as a person numbers the versions of a sound.
  static std::unique_ptr<PathCollator> Open(const std::string& locale, bool numbers = false);
  virtual ~PathCollator() = default;

  // Negative, zero or positive as a sorts before, with or after b, both
  // taken as UTF-8. Safe on several threads at once.
  virtual int Compare(std::string_view a, std::string_view b) const = 0;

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
