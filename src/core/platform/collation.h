// The collation behind PathOrder: sort keys of paths with letter case
// ignored, from the system's own collator. One implementation per system:
// ICU's (collation_icu.cpp) or the sort keys of Windows (collation_windows.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "find/sorted_list.h"

namespace pchdupes {

struct PathOrder::Collator {
  // The collation of `locale`, named as ICU names it ("de_DE"; "" for the
  // root collation). A locale the system does not know gets the root one.
  static std::unique_ptr<Collator> Open(const std::string& locale);
  virtual ~Collator() = default;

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
