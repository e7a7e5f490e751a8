// Paths in JSON, exactly. A path is bytes; JSON text is Unicode. A path that
// is valid UTF-8 is written as a plain JSON string (JSON's own escapes for
// quotes, backslashes and control characters), which gives back the very
// bytes. Any other path is written as a string for people, with U+FFFD for
// each byte that is not UTF-8, and its bytes go in base64 into a twin field
// named like the first with "_base64" after it. Readers take the twin when
// it is there.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pchdupes {

bool IsValidUtf8(std::string_view text);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string Utf8ForDisplay(std::string_view text);

std::string Base64Encode(std::string_view bytes);
// Nothing when `text` is not base64 (RFC 4648, with padding).
std::optional<std::string> Base64Decode(std::string_view text);

// Appends `text`, which must be valid UTF-8, as a JSON string.
void AppendJsonString(std::string& out, std::string_view text);

// Appends `"key": "PATH"` and, for a path that is not UTF-8, `, "key_base64": "BYTES"`.
void AppendJsonPathField(std::string& out, std::string_view key, std::string_view path);

// A list of paths: `"key": ["PATH", ...]` and, when any of them is not
// UTF-8, `"key_base64": [null or "BYTES", ...]`, one entry per path. Each
// path goes on a line of its own after `indent`.
void AppendJsonPathList(std::string& out, std::string_view key, const std::vector<std::string_view>& paths,
                        std::string_view indent);

// The path in `object` under `key` (its twin first), or nothing when the
// field is missing or not of the form above. A path comes back with every
// byte, a NUL too: see HoldsNul.
std::optional<std::string> ReadJsonPath(const nlohmann::json& object, const std::string& key);
std::optional<std::vector<std::string>> ReadJsonPathList(const nlohmann::json& object, const std::string& key);

// Whether `path` holds a NUL byte, which JSON can carry ("\u0000", or in the
// twin) and no file name can. Every system call ends a name at its first
// NUL, so such a path would be checked whole (below the root, say) and then
// used cut short, naming another file: whoever acts on a path read from a
// file refuses it.
bool HoldsNul(std::string_view path);

}  // namespace pchdupes
