/*
 * Runs the built program as a child through posix_spawn, with its descriptors 1 and 2 pointed at
 * fresh files in a temporary folder. It waits for the child to end and then reads both files back
 * into the outcome.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "test_tree.h"

extern char** environ;

namespace pchdupes::testing {

ProgramOutcome RunPchdupes(const std::vector<std::string>& args) {
  TempDir capture;
  const std::string outPath = capture / "stdout", errPath = capture / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all{PCHDUPES_EXECUTABLE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv borrows the buffers of all, so all must stay alive until the spawn returns.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramOutcome outcome;
  if (posix_spawn(&pid, PCHDUPES_EXECUTABLE, &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A death by signal reads as 128 plus the signal; a failed spawn leaves status at its default.
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadFile(outPath);
  outcome.err = ReadFile(errPath);
  return outcome;
}

}  // namespace pchdupes::testing
