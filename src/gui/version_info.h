// The program's own version information, as the About box shows it. The
// table is embedded at build time (resources/version_info.txt.in, filled in
// by CMake) and read once at start, before any window exists.
#pragma once

#include <QString>

#include <array>

namespace pchdupes {

inline constexpr int kVersionInfoCount = 12;

inline constexpr std::array<const char*, kVersionInfoCount> VersionInfoKeys = {
    "CompanyName",      "FileDescription", "FileVersion", "InternalName",   "LegalCopyRight", "LegalTradeMarks",
    "OriginalFileName", "ProductName",     "ProductVersion", "Comments", "Www",            "Mail",
};

// What a value shows when the table or its key is missing.
inline constexpr const char* kUnknownVersionValue = "Unknown";

// One value per key of VersionInfoKeys, in the same order.
extern std::array<QString, kVersionInfoCount> VersionInfoValues;

// The resource path of the embedded table.
inline constexpr const char* kVersionInfoResource = ":/version_info.txt";

// Fills VersionInfoValues from the embedded table.
void ReadVersionInfo();

// Fills VersionInfoValues from a table of "Key=Value" lines (UTF-8) at
// `tablePath`. Every value starts as "Unknown" and keeps it when the table
// cannot be read or lacks its key; lines that are not "Key=Value" are passed
// over.
void ReadVersionInfo(const QString& tablePath);

}  // namespace pchdupes
