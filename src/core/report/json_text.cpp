/*
 * Writes paths into JSON so that their exact bytes survive, and reads them back. A UTF-8 validator
 * decides which paths are written plain. Any other path is shown with U+FFFD replacements, and its
 * bytes go base64-encoded into a "_base64" twin. Writing builds the JSON text by hand through
 * AppendJsonString; reading goes through nlohmann::json and takes the twin first.
 */
#include "report/json_text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>

namespace pchdupes {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0. Only
// the shortest form of each code point counts, and no surrogates (RFC 3629).
std::size_t SequenceLength(std::string_view text) {
  // Reads bytes as unsigned so the range tests work on any char signedness. The callers pass only
  // non-empty text, so byte(0) exists.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range is narrowed for four leads: E0 rejects overlong three-byte forms, ED
  // rejects surrogates, F0 rejects overlong four-byte forms and F4 rejects code points above
  // U+10FFFF. C0, C1 and F5 to FF never lead.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  // Bytes after the second need only be continuation bytes, 0x80 to 0xBF.
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// A failed sequence costs one U+FFFD for its lead byte, and the scan resumes at the next byte.
// Example: E2 82 at the end gives two replacements, since E2 lacks a third byte and 82 cannot
// lead.
std::string Utf8ForDisplay(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters for every three bytes, rounded up: 5 bytes give 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(chunk >> 18) & 63]);
    out.push_back(kAlphabet[(chunk >> 12) & 63]);
    // A last group of one byte ends in "==", a group of two ends in "=".
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=');
  }
  return out;
}

// Padding is recognised only in the last group of four; an '=' anywhere else is not in the table
// and makes the text invalid. Empty text decodes to an empty string.
std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::array<int, 256> value;
  value.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // One '=' at the end means padding 1; two mean padding 2; an '=' in the third place alone
    // means padding 0, and that '=' then fails the lookup.
    const std::size_t padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    std::uint32_t chunk = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Padded places add zero bits, so the group still shifts in 24 bits.
      const int v = k >= 4 - padding ? 0 : value[static_cast<unsigned char>(text[i + k])];
      if (v < 0) return std::nullopt;
      chunk = (chunk << 6) | static_cast<std::uint32_t>(v);
    }
    // Emits three bytes for no padding, two for one '=' and one for two.
    out.push_back(static_cast<char>(chunk >> 16));
    if (padding < 2) out.push_back(static_cast<char>((chunk >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(chunk & 0xFF));
  }
  return out;
}

// Bytes from 0x80 up are copied as they are, which is why the text must already be valid UTF-8.
// DEL, 0x7F, is escaped along with the control characters.
void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void AppendJsonPathField(std::string& out, std::string_view key, std::string_view path) {
  AppendJsonString(out, key);
  out += ": ";
  if (IsValidUtf8(path)) {
    AppendJsonString(out, path);
    return;
  }
  // The shown string cannot give the bytes back, so the twin carries them in base64.
  AppendJsonString(out, Utf8ForDisplay(path));
  out += ", ";
  AppendJsonString(out, std::string(key) + "_base64");
  out += ": ";
  AppendJsonString(out, Base64Encode(path));
}

namespace {

// Items are finished JSON values (quoted strings or null) written as they are, one per line after
// `indent`. The closing bracket is indented two spaces less.
void AppendStringList(std::string& out, const std::vector<std::string>& items, std::string_view indent) {
  out += "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += indent;
    out += items[i];
  }
  if (!items.empty()) {
    out += "\n";
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
  }
  out += "]";
}

}  // namespace

void AppendJsonPathList(std::string& out, std::string_view key, const std::vector<std::string_view>& paths,
                        std::string_view indent) {
  // Both lists get one entry per path, in order; `exact` holds null for a UTF-8 path, so the twin
  // array lines up with the members.
  std::vector<std::string> shown, exact;
  bool anyExact = false;
  for (std::string_view path : paths) {
    std::string text, bytes = "null";
    if (IsValidUtf8(path)) {
      AppendJsonString(text, path);
    } else {
      AppendJsonString(text, Utf8ForDisplay(path));
      bytes.clear();
      AppendJsonString(bytes, Base64Encode(path));
      anyExact = true;
    }
    shown.push_back(std::move(text));
    exact.push_back(std::move(bytes));
  }
  AppendJsonString(out, key);
  out += ": ";
  AppendStringList(out, shown, indent);
  // The twin array is written only when at least one path needed it.
  if (!anyExact) return;
  out += ", ";
  AppendJsonString(out, std::string(key) + "_base64");
  out += ": ";
  AppendStringList(out, exact, indent);
}

// When the twin exists it decides: a twin that is not a string or not valid base64 gives nothing,
// even if the plain field is fine. An object without the key gives nothing.
std::optional<std::string> ReadJsonPath(const nlohmann::json& object, const std::string& key) {
  if (!object.is_object()) return std::nullopt;
  if (const auto twin = object.find(key + "_base64"); twin != object.end()) {
    if (!twin->is_string()) return std::nullopt;
    return Base64Decode(twin->get_ref<const std::string&>());
  }
  const auto field = object.find(key);
  if (field == object.end() || !field->is_string()) return std::nullopt;
  return field->get<std::string>();
}

std::optional<std::vector<std::string>> ReadJsonPathList(const nlohmann::json& object, const std::string& key) {
  if (!object.is_object()) return std::nullopt;
  const auto field = object.find(key);
  if (field == object.end() || !field->is_array()) return std::nullopt;
  const auto twin = object.find(key + "_base64");
  // A twin must be an array of the same length as the plain list, or the whole list is refused.
  if (twin != object.end() && (!twin->is_array() || twin->size() != field->size())) return std::nullopt;
  std::vector<std::string> paths;
  paths.reserve(field->size());
  for (std::size_t i = 0; i < field->size(); ++i) {
    // A null twin entry means that path was valid UTF-8, so the plain string is taken instead.
    if (twin != object.end() && !(*twin)[i].is_null()) {
      if (!(*twin)[i].is_string()) return std::nullopt;
      std::optional<std::string> bytes = Base64Decode((*twin)[i].get_ref<const std::string&>());
      if (!bytes) return std::nullopt;
      paths.push_back(std::move(*bytes));
    } else {
      if (!(*field)[i].is_string()) return std::nullopt;
      paths.push_back((*field)[i].get<std::string>());
    }
  }
  return paths;
}

bool HoldsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace pchdupes
