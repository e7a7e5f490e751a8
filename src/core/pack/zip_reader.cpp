#include "pack/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <optional>

#include "base/errors.h"
#include "pack/entry_rules.h"

namespace pchdupes::pack {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kEncryptedFlag = 1u << 0;
constexpr std::uint16_t kUtf8Flag = 1u << 11;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Where "version made by" says Unix (3) or macOS (19), the high half of the
// external attributes is the file's mode.
constexpr unsigned kMadeOnUnix = 3;
constexpr unsigned kMadeOnMac = 19;
constexpr std::uint32_t kModeType = 0170000;
constexpr std::uint32_t kModeRegular = 0100000;
constexpr std::uint32_t kModeDirectory = 0040000;
constexpr std::uint32_t kModeLink = 0120000;

// Little-endian fields read in order from a span. A read past its end
// reads zeros and marks the reader failed, so that a short record is one
// check after the reads rather than one before each.
class Fields {
public:
  explicit Fields(std::string_view bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  std::size_t Left() const { return bytes_.size() - at_; }

  std::uint64_t Unsigned(std::size_t width) {
    if (!ok_ || Left() < width) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    }
    at_ += width;
    return value;
  }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
  std::uint64_t U64() { return Unsigned(8); }
  std::string_view Take(std::size_t size) {
    if (!ok_ || Left() < size) {
      ok_ = false;
      return {};
    }
    const std::string_view taken = bytes_.substr(at_, size);
    at_ += size;
    return taken;
  }

private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::uint32_t U32At(std::string_view bytes, std::size_t at) { return Fields(bytes.substr(at)).U32(); }

// Where the central directory is.
struct Directory {
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t end = 0;  // where the records after it begin: nothing of it may reach past
};

[[noreturn]] void ThrowUnreadable(const std::string& path, const std::string& reason) {
  throw EInOutError("Cannot read", path, reason);
}

// The end record is the last thing in an archive, followed only by a
// comment of at most 64 KiB, so it is searched for from the end; the one
// whose comment ends with the file wins over one that a comment merely holds.
std::size_t FindEndRecord(std::string_view archive) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  if (archive.size() < kEndSize) return kNone;
  const std::size_t earliest = archive.size() > kEndSize + 0xFFFF ? archive.size() - kEndSize - 0xFFFF : 0;
  std::size_t fitting = kNone;
  for (std::size_t at = archive.size() - kEndSize;; --at) {
    if (U32At(archive, at) == kEndSignature) {
      const std::size_t comment = Fields(archive.substr(at + 20)).U16();
      if (at + kEndSize + comment == archive.size()) return at;
      if (at + kEndSize + comment < archive.size() && fitting == kNone) fitting = at;
    }
    if (at == earliest) break;
  }
  return fitting;
}

Directory ReadDirectoryPlace(std::string_view archive, const std::string& path) {
  const std::size_t endAt = FindEndRecord(archive);
  if (endAt == std::numeric_limits<std::size_t>::max()) {
    ThrowUnreadable(path, "it is not a zip archive, or its end is missing");
  }
  Fields end(archive.substr(endAt + 4));
  const std::uint16_t disk = end.U16();
  const std::uint16_t directoryDisk = end.U16();
  end.U16();  // entries on this disk
  Directory directory;
  end.U16();  // entries in all
  directory.size = end.U32();
  directory.offset = end.U32();
  directory.end = endAt;
  bool split = disk != 0 || directoryDisk != 0;

  // ZIP64: a locator right before the end record leads to a record of its
  // own with the full-width counts.
  if (endAt >= kLocatorSize && U32At(archive, endAt - kLocatorSize) == kZip64LocatorSignature) {
    Fields locator(archive.substr(endAt - kLocatorSize + 4));
    const std::uint32_t zip64Disk = locator.U32();
    const std::uint64_t recordAt = locator.U64();
    const std::uint32_t disks = locator.U32();
    if (recordAt > endAt - kLocatorSize || U32At(archive, static_cast<std::size_t>(recordAt)) != kZip64EndSignature) {
      ThrowUnreadable(path, "its ZIP64 end record is damaged");
    }
    Fields record(archive.substr(static_cast<std::size_t>(recordAt) + 4));
    record.U64();  // the record's size
    record.U16();  // version made by
    record.U16();  // version needed
    const std::uint32_t recordDisk = record.U32();
    const std::uint32_t recordDirectoryDisk = record.U32();
    record.U64();  // entries on this disk
    record.U64();  // entries in all
    directory.size = record.U64();
    directory.offset = record.U64();
    if (!record.Ok()) ThrowUnreadable(path, "its ZIP64 end record is damaged");
    directory.end = recordAt;
    split = zip64Disk != 0 || disks > 1 || recordDisk != 0 || recordDirectoryDisk != 0;
  }
  if (split) ThrowUnreadable(path, "it is split into several parts, which this build does not read");
  if (directory.offset > directory.end || directory.size > directory.end - directory.offset) {
    ThrowUnreadable(path, "its directory lies outside the archive");
  }
  return directory;
}

// One entry of the central directory: what the archive says of it.
struct CentralEntry {
  std::uint16_t madeBy = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;
  std::uint32_t external = 0;
  std::string_view rawName;
  std::string_view extra;
};

// The extra fields' values that matter here: the full-width sizes of ZIP64,
// the finer dates of Unix and NTFS, and the UTF-8 name that tools which
// write code page names add beside them.
struct Extras {
  bool ok = true;
  std::int64_t modifiedNs = 0;
  bool dated = false;
  std::optional<std::string> utf8Name;
};

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

Extras ReadExtras(CentralEntry& entry) {
  Extras extras;
  bool ntfsDated = false;
  Fields fields(entry.extra);
  while (fields.Left() >= 4) {
    const std::uint16_t id = fields.U16();
    Fields field(fields.Take(fields.U16()));
    if (!fields.Ok()) break;
    if (id == 0x0001) {
      // Only the values that the directory left at their maximum are here, in this order.
      if (entry.size == 0xFFFFFFFF) entry.size = field.U64();
      if (entry.packedSize == 0xFFFFFFFF) entry.packedSize = field.U64();
      if (entry.localOffset == 0xFFFFFFFF) entry.localOffset = field.U64();
      if (!field.Ok()) extras.ok = false;
    } else if (id == 0x000A) {
      field.U32();  // reserved
      while (field.Left() >= 4) {
        const std::uint16_t tag = field.U16();
        Fields attribute(field.Take(field.U16()));
        if (tag != 1) continue;
        // 100 ns since 1601.
        const std::uint64_t ticks = attribute.U64();
        constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;
        constexpr std::int64_t kTicksPerSecond = 10'000'000;
        if (attribute.Ok() && ticks <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          std::int64_t since1970 = static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kTicksTo1970);
          std::int64_t seconds = since1970 / kTicksPerSecond;
          std::int64_t rest = since1970 % kTicksPerSecond;
          if (rest < 0) {
            rest += kTicksPerSecond;
            --seconds;
          }
          extras.modifiedNs = NanosecondsSince1970(seconds, rest * 100);
          extras.dated = ntfsDated = true;
        }
      }
    } else if (id == 0x7075) {
      // Info-ZIP's Unicode path: taken only while it belongs to the name
      // beside it, whose checksum it holds, as a tool that renamed the
      // entry without knowing the field would leave it stale.
      const auto version = field.Unsigned(1);
      const std::uint32_t nameCrc = field.U32();
      if (field.Ok() && version == 1 && nameCrc == Crc32(entry.rawName)) {
        extras.utf8Name = std::string(field.Take(field.Left()));
      }
    } else if (id == 0x5455 && !ntfsDated) {
      // In the central directory only the modification time follows the flags.
      const auto which = field.Unsigned(1);
      const std::uint32_t seconds = field.U32();
      if ((which & 1) != 0 && field.Ok()) {
        extras.modifiedNs = NanosecondsSince1970(static_cast<std::int32_t>(seconds), 0);
        extras.dated = true;
      }
    }
  }
  return extras;
}

// MS-DOS dates count in local time, two seconds at a time, from 1980.
std::int64_t DosTimeNs(std::uint16_t date, std::uint16_t time) {
  const int day = date & 31;
  const int month = (date >> 5) & 15;
  if (date == 0 || day == 0 || month == 0 || month > 12) return 0;
  std::tm tm{};
  tm.tm_year = 1980 + (date >> 9) - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return 0;
  return NanosecondsSince1970(static_cast<std::int64_t>(seconds), 0);
}

// Inflates raw deflate data a block at a time, never past `limit` bytes:
// the header's size is only a claim, and a few kilobytes can inflate to
// gigabytes.
struct Inflated {
  std::string bytes;
  std::string unsafe;
  std::string failure;
};

class Inflater {
public:
  Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  Inflated Run(std::string_view input, std::uint64_t declared, std::uint64_t maxEntrySize) {
    Inflated result;
    if (!ready_) {
      result.failure = "zlib could not start inflating it";
      return result;
    }
    std::array<char, 64 * 1024> block;
    for (;;) {
      if (stream_.avail_in == 0 && !input.empty()) {
        const std::size_t piece = std::min<std::size_t>(input.size(), std::size_t{1} << 30);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(piece);
        input.remove_prefix(piece);
      }
      stream_.next_out = reinterpret_cast<Bytef*>(block.data());
      stream_.avail_out = static_cast<uInt>(block.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced = block.size() - stream_.avail_out;
      const std::uint64_t total = result.bytes.size() + std::uint64_t{produced};
      if (total > maxEntrySize) return Refused(TooLargeReason(maxEntrySize));
      if (total > declared) return Refused(kSizeMismatchReason);
      result.bytes.append(block.data(), produced);
      if (status == Z_STREAM_END) break;
      if (status == Z_BUF_ERROR && stream_.avail_in == 0 && input.empty()) {
        result.bytes.clear();
        result.failure = "its compressed data ends early; the archive is damaged";
        return result;
      }
      if (status != Z_OK && status != Z_BUF_ERROR) {
        result.bytes.clear();
        result.failure = std::string("it cannot be inflated (") + (stream_.msg ? stream_.msg : "damaged data") +
                         "); the archive is damaged";
        return result;
      }
    }
    if (result.bytes.size() != declared) return Refused(kSizeMismatchReason);
    return result;
  }

private:
  static Inflated Refused(std::string reason) {
    Inflated refused;
    refused.unsafe = std::move(reason);
    return refused;
  }
  z_stream stream_{};
  bool ready_ = false;
};

// Reads an entry that the directory says is safe and named like a patch.
void Unpack(std::string_view archive, const CentralEntry& central, std::uint64_t maxEntrySize, TPackEntry& entry) {
  if (central.method != kStored && central.method != kDeflated) {
    entry.failure = "it is compressed with a method this build does not read (" + std::to_string(central.method) + ")";
    return;
  }
  if (central.size > maxEntrySize) {
    entry.unsafe = TooLargeReason(maxEntrySize);
    return;
  }
  if (central.localOffset > archive.size()) {
    entry.failure = "its data lies outside the archive";
    return;
  }
  Fields local(archive.substr(static_cast<std::size_t>(central.localOffset)));
  const std::uint32_t signature = local.U32();
  local.U16();  // version needed
  local.U16();  // flags
  const std::uint16_t method = local.U16();
  local.Take(16);  // date, time, checksum and sizes: the directory's count, which may come after the data
  const std::uint16_t nameSize = local.U16();
  const std::uint16_t extraSize = local.U16();
  const std::string_view localName = local.Take(nameSize);
  local.Take(extraSize);
  if (!local.Ok() || signature != kLocalSignature) {
    entry.failure = "its local header is missing or damaged";
    return;
  }
  // Two names for one entry would let two programs unpack different files.
  if (localName != central.rawName || method != central.method) {
    entry.failure = "its local header does not match the archive's directory";
    return;
  }
  const std::uint64_t dataAt = central.localOffset + kLocalSize + nameSize + extraSize;
  if (dataAt > archive.size() || central.packedSize > archive.size() - dataAt) {
    entry.failure = "its data runs past the end of the archive";
    return;
  }
  const std::string_view packed =
      archive.substr(static_cast<std::size_t>(dataAt), static_cast<std::size_t>(central.packedSize));
  if (central.method == kStored) {
    if (central.packedSize != central.size) {
      entry.unsafe = kSizeMismatchReason;
      return;
    }
    entry.bytes.assign(packed);
  } else {
    Inflated inflated = Inflater().Run(packed, central.size, maxEntrySize);
    if (!inflated.unsafe.empty() || !inflated.failure.empty()) {
      entry.unsafe = std::move(inflated.unsafe);
      entry.failure = std::move(inflated.failure);
      return;
    }
    entry.bytes = std::move(inflated.bytes);
  }
  if (Crc32(entry.bytes) != central.crc) {
    entry.bytes.clear();
    entry.failure = "its contents do not match their CRC-32 checksum; the archive is damaged";
  }
}

constexpr std::array<std::uint16_t, 128> kCp437High{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0};

}  // namespace

std::string Cp437ToUtf8(std::string_view name) {
  std::string utf8;
  utf8.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
      continue;
    }
    const std::uint16_t point = kCp437High[byte - 0x80];
    if (point < 0x800) {
      utf8 += static_cast<char>(0xC0 | (point >> 6));
    } else {
      utf8 += static_cast<char>(0xE0 | (point >> 12));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (point & 0x3F));
  }
  return utf8;
}

bool LooksLikeZip(std::string_view firstBytes) {
  if (firstBytes.size() < 4) return false;
  const std::uint32_t signature = U32At(firstBytes, 0);
  return signature == kLocalSignature || signature == kEndSignature;
}

TPackListing ReadZip(std::string_view archive, const std::string& path, bool recursive, const std::atomic<bool>& stop,
                     std::uint64_t maxEntrySize) {
  const Directory place = ReadDirectoryPlace(archive, path);
  Fields directory(archive.substr(static_cast<std::size_t>(place.offset), static_cast<std::size_t>(place.size)));
  TPackListing listing;
  // Every record the directory holds is read, whatever count the end
  // record gives: that count wraps at 65536 entries in archives without ZIP64.
  for (std::uint64_t index = 0; !directory.AtEnd(); ++index) {
    if (stop.load(std::memory_order_relaxed)) throw EAbort();
    CentralEntry central;
    const std::uint32_t signature = directory.U32();
    central.madeBy = directory.U16();
    directory.U16();  // version needed
    central.flags = directory.U16();
    central.method = directory.U16();
    central.dosTime = directory.U16();
    central.dosDate = directory.U16();
    central.crc = directory.U32();
    central.packedSize = directory.U32();
    central.size = directory.U32();
    const std::uint16_t nameSize = directory.U16();
    const std::uint16_t extraSize = directory.U16();
    const std::uint16_t commentSize = directory.U16();
    directory.U16();  // the disk it starts on
    directory.U16();  // internal attributes
    central.external = directory.U32();
    central.localOffset = directory.U32();
    central.rawName = directory.Take(nameSize);
    central.extra = directory.Take(extraSize);
    directory.Take(commentSize);
    const Extras extras = directory.Ok() ? ReadExtras(central) : Extras{};
    if (!directory.Ok() || signature != kCentralSignature || !extras.ok) {
      listing.damaged = "the archive's directory is damaged after its first " + std::to_string(index) + " entries";
      break;
    }

    TPackEntry entry;
    if ((central.flags & kUtf8Flag) != 0) {
      entry.name = std::string(central.rawName);
    } else {
      entry.name = extras.utf8Name ? *extras.utf8Name : Cp437ToUtf8(central.rawName);
    }
    const unsigned system = central.madeBy >> 8;
    const std::uint32_t mode = (system == kMadeOnUnix || system == kMadeOnMac) ? central.external >> 16 : 0;
    const std::uint32_t type = mode & kModeType;
    if ((!entry.name.empty() && entry.name.back() == '/') || type == kModeDirectory) continue;
    if (type == kModeLink) {
      entry.unsafe = kLinkReason;
    } else if (type != 0 && type != kModeRegular) {
      entry.unsafe = kNotRegularReason;
    } else if ((central.flags & kEncryptedFlag) != 0) {
      entry.unsafe = kEncryptedReason;
    } else {
      entry.unsafe = UnsafeEntryName(entry.name);
    }
    if (!TakesEntry(entry.name, entry.unsafe, recursive)) continue;
    entry.modifiedNs = extras.dated ? extras.modifiedNs : DosTimeNs(central.dosDate, central.dosTime);
    if (entry.unsafe.empty()) Unpack(archive, central, maxEntrySize, entry);
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

}  // namespace pchdupes::pack
