// What every archive reader of this stage decides alike, whatever the
// format: which entries a listing takes, and the words for an entry that is
// refused. Not for callers outside the stage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pchdupes::pack {

// Whether a listing takes an entry of this name: one named like a patch
// file, or an unsafe one that a system would tidy into such a name
// ("x.pch.", "x.pch "), so that the user hears why it was left out; with
// !recursive only those outside any folder. `unsafe` is why it is never
// written, or empty.
bool TakesEntry(std::string_view name, std::string_view unsafe, bool recursive);

// Why an entry is refused for its size: "unpacks to more than 1 GiB".
std::string TooLargeReason(std::uint64_t maxEntrySize);
inline constexpr const char* kSizeMismatchReason = "its size does not match what it unpacks to";
inline constexpr const char* kLinkReason = "it is a symbolic link";
inline constexpr const char* kHardLinkReason = "it is a hard link to another entry";
inline constexpr const char* kNotRegularReason = "it is not a regular file";
inline constexpr const char* kEncryptedReason = "it is encrypted";

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(std::string_view text);

// Seconds and nanoseconds since 1970 as one count of nanoseconds, or 0
// when they are out of its range (no archive's date is worth an overflow).
std::int64_t NanosecondsSince1970(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace pchdupes::pack
