// A test of a program in a real terminal starts with CLIENTES_SKIP_WITHOUT_TMUX(): without
// tmux there is no terminal to test in, and the test is skipped saying so.
#ifndef CLIENTES_TESTING_TERMINAL_SKIP_WITHOUT_TMUX_H_
#define CLIENTES_TESTING_TERMINAL_SKIP_WITHOUT_TMUX_H_

#include <gtest/gtest.h>

#include "testing/terminal/tmux_session.h"

#define CLIENTES_SKIP_WITHOUT_TMUX()                                   \
  do {                                                                 \
    if (!::clientes::e2e::TmuxSession::Available()) {                  \
      GTEST_SKIP() << "tmux is not installed: no terminal to test in"; \
    }                                                                  \
  } while (0)

#endif  // CLIENTES_TESTING_TERMINAL_SKIP_WITHOUT_TMUX_H_
