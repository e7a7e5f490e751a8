#include "child_process.h"

#ifdef _WIN32
#include "platform/platform_windows.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn and execve so that the child gets the test's environment.
extern char** environ;
#endif

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace pchdupes::testing {

namespace {

// A file that cannot be opened yields an empty string, as its buffer gives no characters.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

#ifndef _WIN32

namespace {

// Takes ownership of dirFd: closedir closes it after fdopendir succeeds, and close does so when
// fdopendir fails.
void RemoveBelow(int dirFd) {
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  // All names are gathered before any entry is removed, so the listing being read does not change
  // under readdir.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    struct stat st;
    // With AT_SYMLINK_NOFOLLOW, a symbolic link to a folder is unlinked as a link; its target is
    // never entered.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      const int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The recursive call owns and closes `child`; if it cannot be opened, the AT_REMOVEDIR
      // unlink fails on the non-empty folder and the folder stays.
      if (child >= 0) RemoveBelow(child);
      ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

ChildResult RunPchdupes(const std::vector<std::string>& arguments, std::chrono::seconds timeout,
                        const std::function<bool()>& interruptWhen) {
  // The process id plus a steady-clock count keeps names apart across processes and across runs
  // within one process; ".out" and ".err" are appended to this base.
  const std::filesystem::path capture =
      std::filesystem::temp_directory_path() / ("pchdupes-child-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string outPath = capture.string() + ".out";
  const std::string errPath = capture.string() + ".err";

  std::vector<std::string> argv{PCHDUPES_EXECUTABLE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The pointers point into the strings of `argv`, which must outlive the spawn; exec needs the
  // closing null pointer.
  std::vector<char*> raw;
  for (std::string& argument : argv) raw.push_back(argument.data());
  raw.push_back(nullptr);

  pid_t pid = 0;
  if (::geteuid() == ::getuid() && ::getegid() == ::getgid()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns its error number instead of setting errno, which is why strerror takes
    // `spawned`.
    const int spawned = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(std::string("cannot start pchdupes: ") + std::strerror(spawned));
  } else {
    // The test acts as another user (see unprivileged.h): the child is that
    // user whole, real and saved ids too, as a program the user started would
    // be. With its effective ids alone changed it could not be looked into,
    // and a sanitized build could not check it for leaks.
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("cannot start pchdupes: ") + std::strerror(errno));
    // In the child, the real user id is taken back first so that the setgroups, setresgid and
    // setresuid calls after it are allowed; groups are set before the user id, whose change gives
    // up that right.
    if (pid == 0) {
      const bool asUser = ::seteuid(::getuid()) == 0 && ::setgroups(0, nullptr) == 0 &&
                          ::setresgid(group, group, group) == 0 && ::setresuid(user, user, user) == 0;
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // dup2 returns the target descriptor on success, hence the comparisons with 0, 1 and 2; any
      // failed step ends in _exit(127) without running the parent's exit handlers.
      if (asUser && in >= 0 && out >= 0 && err >= 0 && ::dup2(in, 0) == 0 && ::dup2(out, 1) == 1 && ::dup2(err, 2) == 2)
        ::execve(raw[0], raw.data(), environ);
      ::_exit(127);
    }
  }

  ChildResult result;
  const auto start = std::chrono::steady_clock::now();
  bool interrupted = false;
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs; the loop checks about once per
  // millisecond, asks interruptWhen until its first yes, and sends one SIGINT then.
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!interrupted && interruptWhen && interruptWhen()) {
      ::kill(pid, SIGINT);
      interrupted = true;
    }
    // After SIGKILL, a blocking waitpid reaps the child, so `status` records the kill and `signal`
    // later reports SIGKILL.
    if (elapsed > timeout) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Exactly one of the two fields is set: exitCode stays -1 after a signal, and signal stays 0
  // after a normal exit.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return result;
}

void RemoveDeepTree(const std::string& path) {
  // With O_NOFOLLOW, a root that is a symbolic link fails to open and nothing is removed; the root
  // itself goes by path once RemoveBelow has emptied it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  RemoveBelow(fd);
  ::rmdir(path.c_str());
}

#else  // _WIN32

using platform::windows::Handle;
using platform::windows::Wide;

namespace {

// An argument quoted as the child reads its command line back: backslashes
// are plain unless they come before a quote.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  for (auto it = argument.begin();; ++it) {
    std::size_t backslashes = 0;
    for (; it != argument.end() && *it == L'\\'; ++it) ++backslashes;
    if (it == argument.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    // Backslashes before a quote are doubled and one more escapes the quote: a\"b becomes
    // "a\\\"b".
    quoted.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(*it);
  }
  quoted.push_back(L'"');
  return quoted;
}

// The child's output as text: written in text mode, as Windows programs
// write, each line ends with CR LF, which the tests read as LF.
std::string AsText(std::string written) {
  std::string text;
  text.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i)
    if (written[i] != '\r' || i + 1 == written.size() || written[i + 1] != '\n') text.push_back(written[i]);
  return text;
}

// Removes what is below a folder given in the \\?\ form, which no path
// length limits.
void RemoveBelow(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // Reparse points such as junctions are removed as entries without descending into them, so
      // their targets stay untouched.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) RemoveBelow(path);
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::DeleteFileW(path.c_str());
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

}  // namespace

ChildResult RunPchdupes(const std::vector<std::string>& arguments, std::chrono::seconds timeout,
                        const std::function<bool()>& interruptWhen) {
  // Without a console of their own (as under Wine in CI), processes cannot
  // be sent Ctrl-C; the tests that need it do not run here.
  if (interruptWhen) throw std::logic_error("RunPchdupes cannot interrupt a child on Windows");
  // The atomic counter gives concurrent calls in one process different names.
  static std::atomic<unsigned> runs{0};
  const std::filesystem::path capture =
      std::filesystem::temp_directory_path() /
      ("pchdupes-child-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(runs++));
  const std::filesystem::path outPath = capture.wstring() + L".out";
  const std::filesystem::path errPath = capture.wstring() + L".err";

  // Inheritable handles, passed with bInheritHandles TRUE below, become the child's standard
  // handles; the share modes let the files be read and deleted while these handles are still open
  // until the function returns.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  Handle input(::CreateFileW(L"NUL", GENERIC_READ, share, &inherited, OPEN_EXISTING, 0, nullptr));
  Handle output(::CreateFileW(outPath.c_str(), GENERIC_WRITE, share, &inherited, CREATE_ALWAYS, 0, nullptr));
  Handle error(::CreateFileW(errPath.c_str(), GENERIC_WRITE, share, &inherited, CREATE_ALWAYS, 0, nullptr));
  if (output.get() == INVALID_HANDLE_VALUE || error.get() == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot make the files for the output of pchdupes");

  std::wstring commandLine = Quoted(Wide(PCHDUPES_EXECUTABLE));
  for (const std::string& argument : arguments) commandLine += L" " + Quoted(Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = error.get();
  PROCESS_INFORMATION process{};
  // The command line must be a writable buffer, as CreateProcessW may modify it; with no
  // application name, its first quoted token names the program.
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    throw std::runtime_error("cannot start pchdupes: error " + std::to_string(::GetLastError()));
  Handle child(process.hProcess);
  Handle thread(process.hThread);

  ChildResult result;
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  // The default 120 seconds becomes 120000 ms; on timeout the child is terminated with exit code
  // 1, and waiting again ensures exitCode reads that final 1.
  if (::WaitForSingleObject(child.get(), static_cast<DWORD>(milliseconds)) == WAIT_TIMEOUT) {
    ::TerminateProcess(child.get(), 1);
    ::WaitForSingleObject(child.get(), INFINITE);
    result.timedOut = true;
  }
  DWORD exitCode = 0;
  if (::GetExitCodeProcess(child.get(), &exitCode)) result.exitCode = static_cast<int>(exitCode);
  result.out = AsText(Slurp(outPath));
  result.err = AsText(Slurp(errPath));
  std::error_code ignored;
  std::filesystem::remove(outPath, ignored);
  std::filesystem::remove(errPath, ignored);
  return result;
}

void RemoveDeepTree(const std::string& path) {
  const std::wstring full = std::filesystem::absolute(Wide(path)).make_preferred().wstring();
  const std::wstring folder = full.starts_with(L"\\\\?\\") ? full : L"\\\\?\\" + full;
  RemoveBelow(folder);
  ::RemoveDirectoryW(folder.c_str());
}

#endif  // _WIN32

std::string Describe(const ChildResult& result) {
  // A timeout is named before a signal, and a signal before an exit status. Example: a child that
  // exited with 2 gives "exit status 2" followed by its output.
  std::string text = result.timedOut ? "timed out and was killed" : result.signal != 0
                         ? "killed by signal " + std::to_string(result.signal)
                         : "exit status " + std::to_string(result.exitCode);
  return text + "\nstdout: " + result.out + "\nstderr: " + result.err;
}

}  // namespace pchdupes::testing
