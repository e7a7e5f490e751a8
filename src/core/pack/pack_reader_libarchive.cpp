// ReadArchive on libarchive: every format and compression it reads, but
// mtree, whose "archive" is a list of paths on this computer that it would
// read files from.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "base/errors.h"
#include "pack/entry_rules.h"
#include "pack/pack_reader.h"
#include "pack/zip_reader.h"
#include "platform/files.h"

namespace pchdupes {

namespace {

// libarchive converts names through the thread's locale, and the program
// keeps the C one, in which every name beyond ASCII would fail: for the
// time of a read the thread takes UTF-8, so that names come out in it.
class Utf8Names {
public:
  Utf8Names() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (utf8_ != static_cast<locale_t>(nullptr)) previous_ = ::uselocale(utf8_);
  }
  ~Utf8Names() {
    if (utf8_ == static_cast<locale_t>(nullptr)) return;
    ::uselocale(previous_);
    ::freelocale(utf8_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

private:
  locale_t utf8_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

// The archive's file, opened by the reader itself: libarchive would open a
// FIFO named like an archive and wait on it for ever, so the kind is
// checked on the open descriptor before anything is read.
class ArchiveFile {
public:
  explicit ArchiveFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0) throw EInOutError("Cannot open", path, platform::ErrorText(errno));
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
      const int error = errno;
      ::close(fd_);
      throw EInOutError("Cannot read", path, platform::ErrorText(error));
    }
    if (!S_ISREG(status.st_mode)) {
      ::close(fd_);
      throw EInOutError("Cannot read", path, "it is not a regular file");
    }
  }
  ~ArchiveFile() { ::close(fd_); }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  int Descriptor() const { return fd_; }

private:
  int fd_;
};

std::string NotAnArchiveReason() { return "it is not an archive this build reads (" + ReadableArchiveKinds() + ")"; }

class ArchiveReader {
public:
  ArchiveReader(const std::string& path, const ArchiveFile& file) : archive_(archive_read_new(), archive_read_free) {
    archive* const reader = archive_.get();
    if (reader == nullptr) throw EInOutError("Cannot read", path, "libarchive could not start");
    archive_read_support_filter_all(reader);
    archive_read_support_format_7zip(reader);
    archive_read_support_format_ar(reader);
    archive_read_support_format_cab(reader);
    archive_read_support_format_cpio(reader);
    archive_read_support_format_iso9660(reader);
    archive_read_support_format_lha(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_format_warc(reader);
    archive_read_support_format_xar(reader);
    archive_read_support_format_zip(reader);
    // Opening is where libarchive tells the kind of archive, by its first bytes.
    if (archive_read_open_fd(reader, file.Descriptor(), 64 * 1024) != ARCHIVE_OK) {
      throw EInOutError("Cannot read", path, archive_format(reader) == 0 ? NotAnArchiveReason() : ErrorText());
    }
  }

  archive* Get() const { return archive_.get(); }
  std::string ErrorText() const {
    const char* text = archive_error_string(archive_.get());
    return text != nullptr ? text : "libarchive gave no reason";
  }

private:
  std::unique_ptr<archive, int (*)(archive*)> archive_;
};

// A zip entry's name is UTF-8 when the entry says so or carries a UTF-8
// name beside its own, and libarchive takes those; else it is in code page
// 437, which libarchive would read instead of that UTF-8 name if told to.
// So a zip name that is no UTF-8 is read in code page 437 here.
std::string EntryName(archive* reader, archive_entry* entry) {
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  const char* bytes = archive_entry_pathname(entry);
  if (bytes == nullptr) return {};
  if ((archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP && !pack::IsUtf8(bytes)) {
    return pack::Cp437ToUtf8(bytes);
  }
  return bytes;
}

// Why an entry is never written for what it is, or empty for a regular file.
std::string KindProblem(archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return pack::kHardLinkReason;
  const auto type = archive_entry_filetype(entry);
  if (type == AE_IFLNK || archive_entry_symlink(entry) != nullptr) return pack::kLinkReason;
  if (type != AE_IFREG) return pack::kNotRegularReason;
  if (archive_entry_is_encrypted(entry)) return pack::kEncryptedReason;
  return {};
}

// The entry's data, counted as it comes: the header's size is only a claim.
void Unpack(const ArchiveReader& reader, archive_entry* header, std::uint64_t maxEntrySize,
            const std::atomic<bool>& stop, TPackEntry& entry) {
  const bool sized = archive_entry_size_is_set(header) != 0;
  const std::int64_t claimed = archive_entry_size(header);
  if (sized && (claimed < 0 || static_cast<std::uint64_t>(claimed) > maxEntrySize)) {
    entry.unsafe = claimed < 0 ? pack::kSizeMismatchReason : pack::TooLargeReason(maxEntrySize);
    return;
  }
  std::array<char, 64 * 1024> block;
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) throw EAbort();
    const la_ssize_t read = archive_read_data(reader.Get(), block.data(), block.size());
    if (read < 0) {
      entry.bytes.clear();
      entry.failure = reader.ErrorText();
      return;
    }
    if (read == 0) break;
    const std::uint64_t total = entry.bytes.size() + static_cast<std::uint64_t>(read);
    if (total > maxEntrySize || (sized && total > static_cast<std::uint64_t>(claimed))) {
      entry.bytes.clear();
      entry.unsafe = total > maxEntrySize ? pack::TooLargeReason(maxEntrySize) : pack::kSizeMismatchReason;
      return;
    }
    entry.bytes.append(block.data(), static_cast<std::size_t>(read));
  }
  if (sized && entry.bytes.size() != static_cast<std::uint64_t>(claimed)) {
    entry.bytes.clear();
    entry.unsafe = pack::kSizeMismatchReason;
  }
}

}  // namespace

bool IsReadableArchive(const std::string& path) {
  try {
    const Utf8Names names;
    const ArchiveFile file(path);
    const ArchiveReader reader(path, file);
    archive_entry* header = nullptr;
    const int status = archive_read_next_header(reader.Get(), &header);
    return status == ARCHIVE_OK || status == ARCHIVE_WARN || status == ARCHIVE_EOF;
  } catch (const EInOutError&) {
    return false;
  }
}

std::string ReadableArchiveKinds() {
  return "zip, 7z, rar, tar, cpio, cab, lha, iso9660, xar, ar and warc, also compressed with gzip, bzip2, xz, lzma, "
         "lzip, zstd, lz4 or compress";
}

TPackListing ReadArchive(const std::string& path, bool recursive, const std::atomic<bool>& stop,
                         std::uint64_t maxEntrySize) {
  const Utf8Names names;
  const ArchiveFile file(path);
  const ArchiveReader reader(path, file);
  TPackListing listing;
  bool anyHeader = false;
  // RETRY is a damaged header that libarchive skipped over; so many in a
  // row that no entry comes between them is damage it cannot get past.
  constexpr int kMaxRetries = 1000;
  int retries = 0;
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) throw EAbort();
    archive_entry* header = nullptr;
    const int status = archive_read_next_header(reader.Get(), &header);
    if (status == ARCHIVE_EOF) break;
    // RETRY and FATAL leave no entry to read; libarchive goes no further after FATAL.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      if (!anyHeader && status == ARCHIVE_FATAL) throw EInOutError("Cannot read", path, reader.ErrorText());
      listing.damaged = reader.ErrorText();
      if (status == ARCHIVE_FATAL || ++retries > kMaxRetries) break;
      continue;
    }
    retries = 0;
    anyHeader = true;
    if (archive_entry_filetype(header) == AE_IFDIR) continue;
    TPackEntry entry;
    entry.name = EntryName(reader.Get(), header);
    entry.unsafe = KindProblem(header);
    if (entry.unsafe.empty()) entry.unsafe = UnsafeEntryName(entry.name);
    if (!pack::TakesEntry(entry.name, entry.unsafe, recursive)) continue;
    if (archive_entry_mtime_is_set(header)) {
      entry.modifiedNs = pack::NanosecondsSince1970(archive_entry_mtime(header), archive_entry_mtime_nsec(header));
    }
    if (entry.unsafe.empty()) Unpack(reader, header, maxEntrySize, stop, entry);
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

}  // namespace pchdupes
