// Folders that cannot be read, as a user without the permission meets them.
// Root reads every folder whatever its mode, and the tests run as root in
// CI: there they act as the unprivileged user "nobody" for the moment a
// search runs.
#pragma once

#include <string>

namespace pchdupes::testing {

// The user and group ids of "nobody".
inline constexpr unsigned kUnprivilegedId = 65534;

// Takes all permissions from `folder` and tells whether the user a search
// runs as (see AsUnprivilegedUser) is then refused its listing; when not,
// `why` says so, for a skip. Everything else the test made must be
// readable by others, and a folder written to writable by them.
bool MakeUnreadable(const std::string& folder, std::string& why);

// While it lives, the whole process acts as "nobody" when it runs as root
// (its effective ids change; the saved ones stay, so they come back).
// Otherwise it changes nothing.
class AsUnprivilegedUser {
public:
  AsUnprivilegedUser();
  AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
  AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;
  ~AsUnprivilegedUser();

private:
  bool switched_ = false;
};

}  // namespace pchdupes::testing
