// A zip archive of stored (uncompressed) entries, written byte by byte for
// the tests of importing a pack: the smallest archive a reader must take.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pchdupes::testing {

// The archive's bytes, its entries in order: name (with '/' between
// folders) and contents.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace pchdupes::testing
