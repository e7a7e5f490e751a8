// What both platform units share in reading a file whole: the memory, from
// TextBlocks or the heap, and the loop that reads until the end, growing the
// buffer when a file gives more than its size said. Only the reading call
// itself is the system's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"

namespace pchdupes::platform::detail {

// The largest block TextBlocks takes: one huge page, so that a thread's last
// block, mostly empty when the search ends, costs at most one.
inline constexpr std::size_t kTextBlockSize = std::size_t{2} << 20;
// The first block of a TextBlocks; each next one is twice as large, up to
// kTextBlockSize. A thread that reads few files, or one that holds a single
// file at a time, takes little more than it holds.
inline constexpr std::size_t kFirstTextBlockSize = std::size_t{64} << 10;

// A block of `size` bytes (a power of two up to kTextBlockSize) for
// TextBlocks; each platform unit makes its own (on Linux one of
// kTextBlockSize that the system can back with a huge page).
std::shared_ptr<char> NewTextBlock(std::size_t size);

std::shared_ptr<char> HeapBuffer(std::size_t size);

// Throws EInOutError: "WHAT PATH: the C library's message for `error`".
[[noreturn]] void ThrowIo(const std::string& what, const std::string& path, int error);

// Reads at most `wanted` bytes into `buffer` and says how many, 0 at the
// end; throws EInOutError on failure.
using ReadSome = std::function<std::size_t(char* buffer, std::size_t wanted)>;

// The contents of a file whose size was `expected` when it was opened.
FileContents ReadToEnd(const std::string& path, std::size_t expected, TextBlocks* blocks, const ReadSome& readSome);

}  // namespace pchdupes::platform::detail
