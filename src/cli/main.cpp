#include <cstdio>
#include <iostream>

#include "command_line.h"
#include "platform.h"

int main(int argc, char** argv) {
  using namespace pchdupes;
  cli::Options options;
  if (const int status = cli::ParseCommandLine(argc, argv, options, std::cout, std::cerr); status >= 0) return status;

  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  cli::TerminalProgress progress(stderr);
  TSearch search(showProgress ? &progress : nullptr);
  cli::InterruptGuard interrupts(search);
  return cli::RunSearch(options, search, std::cout, std::cerr);
}
