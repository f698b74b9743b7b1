// A small console program for trying the terminal by hand and in tests: it draws a box,
// the 16 colours and code page 850 text, then shows the code of each key (and click) it
// reads until Esc. Something is written to standard error at start, which must show only
// after the program ends. With --test-keys, the key '!' aborts the program, 's' keeps it
// busy for 10 s without reading keys, 'z' writes to a page that cannot be written (a real
// fault), 'f' forks a child that waits for a signal and shows its process id, 'w' waits for
// that child and shows how it ended, and, in the sanitizer build only, 'u' runs into
// undefined behaviour for the sanitizer to report.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "core/raise.h"
#include "core/trace.h"
#include "platform/terminal/terminal.h"

using namespace clientes;

int main(int argc, char** argv) {
  const bool test_keys = argc > 1 && std::strcmp(argv[1], "--test-keys") == 0;
  std::string error;
  std::unique_ptr<ConsoleBackend> backend = OpenTerminal(&error);
  if (!backend) {
    std::fprintf(stderr, "console_probe: %s\n", error.c_str());
    return 1;
  }
  InstallConsole(std::move(backend));
  Routine routine("MAIN");
  std::fprintf(stderr, "console_probe: held standard error\n");

  DispBegin();
  DispBox(0, 0, 4, 45, 1, "W+/B");
  DispOutAt(1, 2, "Box, colours and code page 850:", "W+/B");
  DispOutAt(2, 2,
            "Espa\xA4"
            "a, \x82t\x82, G\x9A"
            "nter \xB3 \xC9\xCD\xBB \xDB\xB1",
            "GR+/B");
  DispOutAt(3, 2, "controls: \x01\x02\x1b\x07\x7f", "W+/B");
  for (int colour = 0; colour < 16; ++colour) {
    const std::string spec = std::to_string(colour) + "/" + std::to_string(15 - colour);
    DispOutAt(5, colour * 4, " " + std::to_string(colour) + " ", spec);
  }
  DispOutAt(7, 0, "Keys (Esc ends):");
  DispOutAt(MaxRow(), MaxCol() - 12, "bottom right", "N/W");
  SetPos(8, 0);
  DispEnd();

  pid_t child = -1;
  try {
    for (;;) {
      TraceHere();
      const int code = Inkey(0, kMaskAll);
      if (code == keys::kEsc) break;
      if (test_keys && code == '!') std::abort();
      if (test_keys && code == 's') {
        // Busy elsewhere: signals interrupt a sleep, not the whole wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) sleep(1);
      }
      if (test_keys && code == 'z') {
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;
      }
      if (test_keys && code == 'f') {
        child = fork();
        if (child == 0) {
          pause();
          _exit(0);
        }
        QQOut("child " + std::to_string(child) + " ");
      }
      if (test_keys && code == 'w' && child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        QQOut(WIFSIGNALED(status)
                  ? "child ended by signal " + std::to_string(WTERMSIG(status)) + " "
                  : "child ended ");
      }
#if CLIENTES_UB_PROBE
      if (test_keys && code == 'u') {
        volatile int most = INT_MAX;
        volatile int beyond = most + 1;  // signed overflow: the sanitizer reports and aborts
        (void)beyond;
      }
#endif
      std::string text = std::to_string(code);
      if (code == keys::kLeftButtonDown)
        text += "@" + std::to_string(MRow()) + "," + std::to_string(MCol());
      QQOut(text + " ");
    }
  } catch (const ProgramEnd&) {  // the cancel path: its lines show once the terminal is back
    ReleaseConsole();
    return 1;
  }
  ReleaseConsole();
  return 0;
}
