/*
 * Implements PathCollator over ICU. Open builds an IcuCollator that opens the named locale's
 * collator, retries the root one on failure, and sets secondary strength, plus numeric collation
 * when asked. AppendSortKey turns the UTF-8 path into UTF-16 in the caller's scratch and has ICU
 * write the key straight onto the end of `keys`. Compare collates the UTF-8 text directly. With no
 * collator open, both fall back to byte order.
 */
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include "platform/collation.h"

namespace pchdupes {

namespace {

class IcuCollator final : public PathCollator {
public:
  IcuCollator(const std::string& locale, bool numbers) {
    UErrorCode status = U_ZERO_ERROR;
    handle_ = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      handle_ = ucol_open("", &status);
    }
    // Neither the locale nor the root collator opened: handle_ stays null, and both methods use
    // the path's bytes.
    if (U_FAILURE(status)) {
      handle_ = nullptr;
      return;
    }
    // Secondary strength: letters and accents count, case does not, in every
    // tailoring.
    ucol_setStrength(handle_, UCOL_SECONDARY);
    ucol_setAttribute(handle_, UCOL_CASE_LEVEL, UCOL_OFF, &status);
    if (numbers) ucol_setAttribute(handle_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  }
  IcuCollator(const IcuCollator&) = delete;
  IcuCollator& operator=(const IcuCollator&) = delete;
  ~IcuCollator() override {
    if (handle_ != nullptr) ucol_close(handle_);
  }

  void AppendSortKey(std::string_view path, std::string& keys, TSortKeyScratch& scratch) const override {
    // The raw path as key keeps these keys in byte order, matching Compare's fallback.
    if (handle_ == nullptr) {
      keys.append(path);
      return;
    }
    std::u16string& text = scratch.utf16;
    ToUtf16(path, text);
    const auto* chars = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    const std::size_t start = keys.size();
    // A first guess: 10 UTF-16 units get 36 bytes. When ICU reports a longer key, the loop retries
    // with exactly that many.
    std::size_t room = text.size() * 2 + 16;
    for (;;) {
      keys.resize(start + room);
      const int32_t needed = ucol_getSortKey(handle_, chars, length, reinterpret_cast<uint8_t*>(keys.data() + start),
                                             static_cast<int32_t>(room));
      if (needed <= static_cast<int32_t>(room)) {
        // The key ends in a zero byte, which is not part of the order.
        keys.resize(start + (needed > 0 ? static_cast<std::size_t>(needed - 1) : 0));
        return;
      }
      room = static_cast<std::size_t>(needed);
    }
  }

  int Compare(std::string_view a, std::string_view b) const override {
    if (handle_ != nullptr) {
      UErrorCode status = U_ZERO_ERROR;
      const UCollationResult result = ucol_strcollUTF8(handle_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                       static_cast<int32_t>(b.size()), &status);
      if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    // Also reached when ICU reports an error, so a failed comparison still gives a total order.
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  }

private:
  // Into `out`, whose room stays for the next path. A path has no more
  // UTF-16 units than bytes, a replacement character included.
  static void ToUtf16(std::string_view text, std::u16string& out) {
    out.resize(text.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    // A conversion failure leaves the text empty, so the key is that of an empty path.
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  }

  UCollator* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<PathCollator> PathCollator::Open(const std::string& locale, bool numbers) {
  return std::make_unique<IcuCollator>(locale, numbers);
}

std::string DefaultCollationLocale() { return std::string(); }

}  // namespace pchdupes
