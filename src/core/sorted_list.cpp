#include "sorted_list.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace pchdupes {

struct PathOrder::Collator {
  UCollator* handle = nullptr;
  ~Collator() {
    if (handle != nullptr) ucol_close(handle);
  }
};

namespace {

bool IsPosixLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name == "en_US_POSIX";
}

UCollator* OpenCollator(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale.c_str(), &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    collator = ucol_open("", &status);
  }
  if (U_FAILURE(status)) return nullptr;
  // Secondary strength: letters and accents count, case does not, in every
  // tailoring.
  ucol_setStrength(collator, UCOL_SECONDARY);
  ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_OFF, &status);
  return collator;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

}  // namespace

std::string CollationLocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    name = name.substr(0, name.find_first_of(".@"));
    return IsPosixLocale(name) ? std::string() : name;
  }
  return std::string();
}

PathOrder::PathOrder() : PathOrder(CollationLocaleFromEnvironment()) {}

PathOrder::PathOrder(const std::string& locale)
    : locale_(IsPosixLocale(locale) ? std::string() : locale), collator_(std::make_unique<Collator>()) {
  collator_->handle = OpenCollator(locale_);
}

PathOrder::~PathOrder() = default;

std::string PathOrder::SortKey(std::string_view path) const {
  std::string key;
  AppendSortKey(path, key);
  return key;
}

void PathOrder::AppendSortKey(std::string_view path, std::string& keys) const {
  if (collator_->handle == nullptr) {
    keys.append(path);
    return;
  }
  thread_local std::u16string text;
  text = ToUtf16(path);
  const auto* chars = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  const std::size_t start = keys.size();
  std::size_t room = text.size() * 2 + 16;
  for (;;) {
    keys.resize(start + room);
    const int32_t needed = ucol_getSortKey(collator_->handle, chars, length,
                                           reinterpret_cast<uint8_t*>(keys.data() + start),
                                           static_cast<int32_t>(room));
    if (needed <= static_cast<int32_t>(room)) {
      // The key ends in a zero byte, which is not part of the order.
      keys.resize(start + (needed > 0 ? static_cast<std::size_t>(needed - 1) : 0));
      return;
    }
    room = static_cast<std::size_t>(needed);
  }
}

int PathOrder::Compare(std::string_view a, std::string_view b) const {
  const int byKey = SortKey(a).compare(SortKey(b));
  if (byKey != 0) return byKey;
  return a.compare(b);
}

std::vector<std::size_t> PathOrder::SortedUnique(const std::vector<std::string_view>& paths) const {
  // All keys in one buffer: a list of a million paths holds its keys at the
  // moment it holds every patch too.
  std::string keys;
  std::size_t pathBytes = 0;
  for (std::string_view path : paths) pathBytes += path.size();
  // Keys of Latin paths are a little longer than the paths; room for that
  // spares the buffer a doubling at the end.
  keys.reserve(pathBytes + pathBytes / 2 + 16 * paths.size());
  std::vector<std::size_t> ends;
  ends.reserve(paths.size());
  for (std::string_view path : paths) {
    AppendSortKey(path, keys);
    ends.push_back(keys.size());
  }
  auto keyOf = [&](std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };

  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (const int byKey = keyOf(a).compare(keyOf(b)); byKey != 0) return byKey < 0;
    return paths[a] < paths[b];
  });
  order.erase(std::unique(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return paths[a] == paths[b]; }),
              order.end());
  return order;
}

}  // namespace pchdupes
