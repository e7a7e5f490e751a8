#include "platform/file_contents.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "base/errors.h"

namespace pchdupes::platform {

namespace {

// Larger contents get memory of their own, so a block is not left mostly
// empty by one big file.
constexpr std::size_t kLargestFromBlock = detail::kTextBlockSize / 8;

}  // namespace

std::shared_ptr<char> TextBlocks::Allocate(std::size_t size) {
  if (size > kLargestFromBlock) return detail::HeapBuffer(size);
  if (!block_ || capacity_ - used_ < size) {
    std::size_t next = block_ ? std::min(capacity_ * 2, detail::kTextBlockSize) : detail::kFirstTextBlockSize;
    while (next < size) next *= 2;
    block_ = detail::NewTextBlock(next);
    used_ = 0;
    capacity_ = next;
  }
  std::shared_ptr<char> piece(block_, block_.get() + used_);
  used_ += (size + 7) & ~std::size_t{7};
  return piece;
}

namespace detail {

std::shared_ptr<char> HeapBuffer(std::size_t size) {
  std::shared_ptr<char[]> buffer(new char[size]);
  return std::shared_ptr<char>(buffer, buffer.get());
}

void ThrowIo(const std::string& what, const std::string& path, int error) {
  throw EInOutError(what, path, ErrorText(error));
}

FileContents ReadToEnd(const std::string& path, std::size_t expected, TextBlocks* blocks, const ReadSome& readSome) {
  // One read of the size the file has, plus one byte that tells whether it
  // has grown meanwhile; the extra byte is also the room the caller needs.
  std::size_t capacity = expected + 1;
  FileContents contents;
  try {
    contents.data = blocks != nullptr ? blocks->Allocate(capacity) : HeapBuffer(capacity);
  } catch (const std::bad_alloc&) {
    ThrowIo("Cannot read", path, ENOMEM);
  }
  for (;;) {
    const std::size_t wanted = capacity - contents.size;
    const std::size_t got = readSome(contents.data.get() + contents.size, wanted);
    if (got == 0) break;
    contents.size += got;
    // A file that gives less than asked for is at its end.
    if (got < wanted && contents.size == expected) break;
    if (contents.size == capacity) {
      if (contents.size > kMaxReadSize) ThrowIo("Cannot read", path, EFBIG);
      const std::size_t larger = capacity * 2;
      std::shared_ptr<char> grown;
      try {
        grown = HeapBuffer(larger);
      } catch (const std::bad_alloc&) {
        ThrowIo("Cannot read", path, ENOMEM);
      }
      std::memcpy(grown.get(), contents.data.get(), contents.size);
      contents.data = std::move(grown);
      capacity = larger;
    }
  }
  return contents;
}

}  // namespace detail

}  // namespace pchdupes::platform
