// The console or terminal the command line writes to, and Ctrl-C.
#pragma once

#include <cstdio>

namespace pchdupes::platform {

// Whether a stream is connected to a terminal.
bool IsTerminal(std::FILE* stream);

// The width in columns of the terminal a stream is connected to, or 0 when
// it is not a terminal or the system does not tell.
int TerminalWidth(std::FILE* stream);

// Whether text written out is read as UTF-8: the locale's character set on
// POSIX systems (LC_ALL, LC_CTYPE, LANG); always on Windows, whose console
// PrepareConsole sets to UTF-8.
bool OutputIsUtf8();

// Makes the console, if there is one, show UTF-8 and terminal escape
// sequences, until the program exits. Nothing to do on POSIX systems.
void PrepareConsole();

// Ctrl-C: while set, each one calls `handler` (on another thread on
// Windows) instead of ending the program, however many come.
using InterruptHandler = void (*)();
void SetInterruptHandler(InterruptHandler handler);
// Ctrl-C ends the program again.
void RestoreInterrupts();

}  // namespace pchdupes::platform
