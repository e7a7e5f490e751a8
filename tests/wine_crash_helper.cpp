// A program that crashes in a worker thread, for wine_crash_test.sh: it shows
// that a crash under Wine, as the tests run programs there, ends the program
// with a status other than 0, so that it fails the test that ran it.
//   wine_crash_helper none|work|exit
// none: the thread ends well and the program exits with 0; work: the thread
// writes through a null pointer; exit: it does so at its end, in the
// destructor of an object of its own that the C++ runtime destroys as the
// thread exits, after its function has returned.
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void WriteThroughNull() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

struct CrashesWhenDestroyed {
  ~CrashesWhenDestroyed() { WriteThroughNull(); }
  void Use() {}
};

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "none";
  if (std::strcmp(mode, "none") != 0 && std::strcmp(mode, "work") != 0 && std::strcmp(mode, "exit") != 0) {
    std::fprintf(stderr, "usage: wine_crash_helper none|work|exit\n");
    return 2;
  }
  std::printf("thread started\n");
  std::fflush(stdout);
  std::thread worker([mode] {
    if (std::strcmp(mode, "work") == 0) WriteThroughNull();
    if (std::strcmp(mode, "exit") == 0) {
      // Destroyed by the runtime at the thread's end.
      thread_local CrashesWhenDestroyed atExit;
      atExit.Use();
    }
  });
  worker.join();
  std::printf("thread joined\n");
  return 0;
}
