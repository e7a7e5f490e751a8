#include "stored_zip.h"

#include <array>
#include <cstdint>

namespace pchdupes::testing {

namespace {

std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive, directory;
  for (const auto& [name, contents] : entries) {
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const std::uint32_t crc = Crc32(contents);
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
    Put32(archive, size);
    Put32(archive, size);
    Put16(archive, nameSize);
    Put16(archive, 0);
    archive += name;
    archive += contents;
    // Its central directory entry.
    Put32(directory, 0x02014b50);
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
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, offset);
    directory += name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put32(archive, static_cast<std::uint32_t>(directory.size()));
  Put32(archive, directoryOffset);
  Put16(archive, 0);
  return archive;
}

}  // namespace pchdupes::testing
