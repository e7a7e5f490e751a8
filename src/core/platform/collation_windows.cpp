// The lists in the order of the system's own sort keys, as Windows sorts
// names, with letter case ignored; numbers in names as numbers when asked.
#include <windows.h>

#include <algorithm>

#include "platform/collation.h"

namespace pchdupes {

namespace {

class WindowsCollator final : public PathCollator {
public:
  // Windows names locales as "de-DE", where ICU and the environment say
  // "de_DE"; "" is the invariant locale, Windows' root collation.
  WindowsCollator(const std::string& locale, bool numbers)
      : flags_(NORM_IGNORECASE | (numbers ? SORT_DIGITSASNUMBERS : 0)) {
    std::string name = locale;
    std::replace(name.begin(), name.end(), '_', '-');
    localeName_.assign(name.begin(), name.end());
    if (!localeName_.empty() && !::IsValidLocaleName(localeName_.c_str())) localeName_.clear();
  }

  void AppendSortKey(std::string_view path, std::string& keys, TSortKeyScratch& scratch) const override {
    if (path.empty()) return;
    std::wstring& text = scratch.utf16;
    const int size = static_cast<int>(path.size());
    // Bytes that are not UTF-8 become U+FFFD.
    text.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, path.data(), size, nullptr, 0)));
    ::MultiByteToWideChar(CP_UTF8, 0, path.data(), size, text.data(), static_cast<int>(text.size()));
    const DWORD flags = LCMAP_SORTKEY | flags_;
    const int length = static_cast<int>(text.size());
    const int needed =
        ::LCMapStringEx(localeName_.c_str(), flags, text.data(), length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) {
      keys.append(path);
      return;
    }
    const std::size_t start = keys.size();
    keys.resize(start + static_cast<std::size_t>(needed));
    const int written = ::LCMapStringEx(localeName_.c_str(), flags, text.data(), length,
                                        reinterpret_cast<LPWSTR>(keys.data() + start), needed, nullptr, nullptr, 0);
    // The key ends in a zero byte, which is not part of the order.
    keys.resize(start + (written > 0 ? static_cast<std::size_t>(written - 1) : 0));
  }

  int Compare(std::string_view a, std::string_view b) const override {
    std::wstring x = Wide(a);
    std::wstring y = Wide(b);
    const int result = ::CompareStringEx(localeName_.c_str(), flags_, x.data(), static_cast<int>(x.size()), y.data(),
                                         static_cast<int>(y.size()), nullptr, nullptr, 0);
    if (result == 0) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    return result - CSTR_EQUAL;
  }

private:
  // Bytes that are not UTF-8 become U+FFFD.
  static std::wstring Wide(std::string_view text) {
    std::wstring wide;
    if (text.empty()) return wide;
    const int size = static_cast<int>(text.size());
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)));
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
  }

  DWORD flags_;
  std::wstring localeName_;
};

}  // namespace

std::unique_ptr<PathCollator> PathCollator::Open(const std::string& locale, bool numbers) {
  return std::make_unique<WindowsCollator>(locale, numbers);
}

std::string DefaultCollationLocale() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  if (length <= 1) return std::string();
  // Locale names are ASCII.
  std::string locale(name, name + length - 1);
  std::replace(locale.begin(), locale.end(), '-', '_');
  return locale;
}

}  // namespace pchdupes
