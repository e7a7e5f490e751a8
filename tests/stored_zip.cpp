/*
 * Builds a zip archive in memory whose entries are all stored uncompressed. For each entry it
 * appends a local header, the name and the raw contents to the archive, and builds the matching
 * central directory record in a separate string. After the last entry it appends that directory,
 * then an end record giving the entry count, the directory's size and where it starts. Sizes and
 * offsets are cut to 32 bits and counts to 16.
 */
#include "stored_zip.h"

#include <zlib.h>

#include <cstdint>

namespace pchdupes::testing {

namespace {

// Writes the low 16 bits little-endian, low byte first, as zip fields are stored; higher bits are
// dropped.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
// Two 16-bit halves, low half first, so 0x12345678 becomes the bytes 78 56 34 12.
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive, directory;
  for (const auto& [name, contents] : entries) {
    // The central directory record stores this offset so that a reader can find the local header.
    const auto offset = static_cast<std::uint32_t>(archive.size());
    // zlib's crc32 seeded with 0 gives the CRC-32 that zip headers carry.
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(contents.data()), static_cast<uInt>(contents.size())));
    const auto size = static_cast<std::uint32_t>(contents.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    // Local header: version 1.0, no flags, stored, a fixed time (1 Jan 2020).
    Put32(archive, 0x04034b50);
    Put16(archive, 10);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, (40 << 9) | (1 << 5) | 1);
    Put32(archive, crc);
    // The compressed and uncompressed sizes are equal because the data is stored as is.
    Put32(archive, size);
    Put32(archive, size);
    Put16(archive, nameSize);
    Put16(archive, 0);
    archive += name;
    archive += contents;
    // Its central directory entry.
    Put32(directory, 0x02014b50);
    // The central record has one field more than the local header: version made by, then version
    // needed.
    Put16(directory, 20);
    Put16(directory, 10);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, (40 << 9) | (1 << 5) | 1);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, nameSize);
    Put16(directory, 0);
    // These zeros are the comment length, disk number and internal attributes, followed by zero
    // external attributes.
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, offset);
    directory += name;
  }
  // The directory begins right after the last entry's data, and the end record must point there.
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  // This disk's count and the total count are the same, since the archive is one disk; with no
  // entries only the end record is written.
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put32(archive, static_cast<std::uint32_t>(directory.size()));
  Put32(archive, directoryOffset);
  Put16(archive, 0);
  return archive;
}

}  // namespace pchdupes::testing
