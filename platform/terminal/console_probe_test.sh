#!/usr/bin/env bash
# Runs console_probe in a real terminal (a detached tmux session of 80 by 25) for each
# terminal type at hand: keys read as their codes, the box shows as lines and code page 850
# text as its letters, standard error shows only after the end, and SIGTERM, Esc, an abort
# and signals from outside all leave the shell's terminal in its normal mode; a child the
# probe forks never touches it. In the sanitizer build, a sanitizer's report of the probe
# reaches the error output.
# Usage: console_probe_test.sh PATH_TO_CONSOLE_PROBE plain|sanitized. Exit 77 (skipped)
# without tmux.
set -u
probe=$1
build=${2:-plain}

# Without a terminal, or with one it does not know, the probe refuses in one line.
refusal=$("$probe" </dev/null 2>&1 >/dev/null); status=$?
[ $status -eq 1 ] && [ "$(wc -l <<<"$refusal")" -eq 1 ] && grep -q "terminal is needed" <<<"$refusal" || {
  echo "FAIL: without a terminal: status $status, '$refusal'"; exit 1; }

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

socket="clientes-probe-$$-$RANDOM"
work=$(mktemp -d)
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null; sleep 0.1; rm -rf "$work"; }
trap cleanup EXIT
# A session that lives as long as the test, so that the server does not exit (and race with
# the next new-session) each time a probe session is killed.
tm new-session -d -s keep -x 80 -y 25 "sleep 100000" || { echo "FAIL: tmux does not start"; exit 1; }

failures=0
fail() { echo "FAIL [$term]: $*"; failures=$((failures + 1)); }
screen_text() { tm capture-pane -p -t probe; }
# Waits up to 20 s (the sanitizer build on a loaded machine is slow to start) for the screen
# to show a text (a fixed string).
wait_for() {
  for _ in $(seq 400); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# The probe of this session: a child of the pane's shell or of its subshell.
probe_pid() {
  local shell
  shell=$(tm display -p -t probe '#{pane_pid}')
  pgrep -f -P "$shell,$(pgrep -d, -P "$shell")" "^$probe( |$)"
}

start_shell() {
  tm kill-session -t probe 2>/dev/null
  tm new-session -d -s probe -x 80 -y 25 \
    "env -i PATH=$PATH HOME=$work LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=$term PS1='$ ' bash --norc --noprofile"
  wait_for '$' || fail "no shell prompt"
}

run_probe() {
  # In a subshell, so that the interactive shell goes on to the echo after a signal death.
  tm send-keys -t probe "clear; ($probe $*; exit \$?); echo EXIT=\$?" Enter
  wait_for "Keys (Esc ends):" || fail "the probe did not start"
}

# The shell's terminal is in its normal mode again: canonical input, echo, and a typed
# command shows its output.
check_terminal_back() {
  tm send-keys -t probe "stty -a > $work/stty.txt; echo BACK\$((40+2))" Enter
  wait_for "BACK42" || fail "$1: a typed command shows no output"
  grep -qw -- "icanon" "$work/stty.txt" && ! grep -qw -- "-icanon" "$work/stty.txt" ||
    fail "$1: icanon is off"
  grep -qw -- "echo" "$work/stty.txt" && ! grep -qw -- "-echo" "$work/stty.txt" ||
    fail "$1: echo is off"
}

terms=()
for t in screen tmux-256color xterm-256color; do
  infocmp "$t" >/dev/null 2>&1 && terms+=("$t")
done
[ ${#terms[@]} -gt 0 ] || terms=(screen)

for term in "${terms[@]}"; do
  # Too small a terminal: refused before anything is drawn.
  start_shell
  tm resize-window -t probe -x 79 -y 25
  tm send-keys -t probe "clear; $probe; echo EXIT=\$?" Enter
  wait_for "EXIT=1" || fail "a 79-column terminal was not refused"
  screen_text | grep -qF "the terminal has 79 columns and 25 rows; 80 by 25 is needed" ||
    fail "no message for a small terminal"
  tm send-keys -t probe "clear; TERM=no-such-terminal $probe; echo EXIT=\$?" Enter
  wait_for "EXIT=1" || fail "an unknown terminal type was not refused"

  start_shell
  run_probe
  screen=$(screen_text)
  grep -qF "┌────" <<<"$screen" && grep -qF "│ Box" <<<"$screen" && grep -qF "└────" <<<"$screen" ||
    fail "the box is not drawn in lines"
  grep -qF "España, été, GÜnter │ ╔═╗ █▒" <<<"$screen" || fail "code page 850 text is wrong"
  grep -qF "controls: ☺☻←•⌂" <<<"$screen" || fail "control bytes are not shown as symbols"
  grep -qF "held standard error" <<<"$screen" && fail "standard error reached the screen"
  tm capture-pane -p -e -t probe | grep -q $'\e\\[[0-9;]*44m' || fail "no blue background"

  [ "$(tm display -p -t probe '#{mouse_standard_flag}#{mouse_sgr_flag}')" = 11 ] ||
    fail "mouse reporting is off while the probe waits for a click"

  tm send-keys -t probe Up Down Left Right PgUp PgDn C-Home C-End Tab BTab Enter C-c x Home End
  expected="5 24 19 4 18 3 29 23 9 271 13 3 120 1 6"
  wait_for "$expected" || fail "keys read as: $(screen_text | sed -n 9p)"
  tm send-keys -t probe Escape
  wait_for "EXIT=0" || fail "Esc did not end the probe"
  check_terminal_back "after Esc"
  [ "$(tm display -p -t probe '#{mouse_any_flag}#{mouse_standard_flag}')" = 00 ] ||
    fail "mouse reporting was left on"

  # Outside a UTF-8 locale: lines from the terminal's line-drawing set (tmux marks such
  # cells with shift-out when capturing), other letters as "?".
  start_shell
  tm send-keys -t probe "clear; LC_ALL=C $probe; echo EXIT=\$?" Enter
  wait_for "Keys (Esc ends):" || fail "the probe did not start in the C locale"
  tm capture-pane -p -e -t probe | grep -qF $'\x0elqqqq' || fail "C locale: the box is not drawn in lines"
  screen_text | grep -qF "Espa?a, ?t?, G?nter" || fail "C locale: letters outside ASCII are not '?'"
  tm send-keys -t probe Escape
  wait_for "EXIT=0" || fail "Esc did not end the probe in the C locale"

  # Termination signals: the cancel path, with the trace and the held standard error after.
  for signal in TERM HUP INT QUIT; do
    start_shell
    run_probe
    kill -$signal "$(probe_pid)"
    wait_for "EXIT=1" || fail "SIG$signal did not end the probe with exit code 1"
    screen=$(screen_text)
    grep -qE "^Cancelled at: MAIN \([0-9]+\)$" <<<"$screen" || fail "SIG$signal: no cancel line: $screen"
    grep -qF "console_probe: held standard error" <<<"$screen" || fail "SIG$signal: held standard error was lost"
    check_terminal_back "after SIG$signal"
  done

  # A termination while the program is busy elsewhere: given back within a few seconds.
  start_shell
  run_probe --test-keys
  tm send-keys -t probe s
  sleep 0.3
  kill -TERM "$(probe_pid)"
  wait_for "EXIT=1" || fail "SIGTERM while busy did not end the probe"
  screen_text | grep -qF "Cancelled at" && fail "SIGTERM while busy took the ordinary cancel path"
  check_terminal_back "after SIGTERM while busy"

  # A resized terminal is drawn again from the screen model.
  start_shell
  run_probe
  tm resize-window -t probe -x 60 -y 15
  sleep 0.3
  tm resize-window -t probe -x 80 -y 25
  wait_for "bottom right" || fail "the screen was not drawn again after a resize"
  grep -qF "Espa" <<<"$(screen_text)" || fail "the box was lost after a resize"
  tm send-keys -t probe Escape
  wait_for "EXIT=0" || fail "Esc did not end the probe after a resize"

  # Ctrl+\ stands in for Ctrl+Break; Alt+C cancels too.
  for cancel_key in 'C-\' 'M-c'; do
    start_shell
    run_probe
    tm send-keys -t probe "$cancel_key"
    wait_for "EXIT=1" || fail "$cancel_key did not cancel"
    screen_text | grep -qE "^Cancelled at: MAIN \([0-9]+\)$" || fail "$cancel_key: no cancel line"
  done

  # A crash, or a signal from outside that ends a process: the terminal is given back, then
  # the signal ends the program, so the shell sees it.
  start_shell
  run_probe --test-keys
  tm send-keys -t probe '!'
  wait_for "EXIT=134" || fail "abort did not end the probe by SIGABRT"
  check_terminal_back "after abort"
  # A real fault: the handler returns, the write faults again and ends the probe by SIGSEGV
  # (in the sanitizer build, the sanitizer reports it and ends the probe with exit code 1).
  start_shell
  tm send-keys -t probe "clear; ($probe --test-keys 2>$work/fault.txt; exit \$?); echo EXIT=\$?" Enter
  wait_for "Keys (Esc ends):" || fail "the probe did not start"
  tm send-keys -t probe z
  if [ "$build" = sanitized ]; then
    wait_for "EXIT=1" || fail "the sanitizer did not end the probe after a fault"
    grep -q "SEGV on unknown address 0x" "$work/fault.txt" || fail "no sanitizer report of the fault"
  else
    wait_for "EXIT=139" || fail "a fault did not end the probe by SIGSEGV"
  fi
  check_terminal_back "after a fault"
  for signal in USR1 ALRM; do
    start_shell
    run_probe
    kill -$signal "$(probe_pid)"
    wait_for "EXIT=$((128 + $(kill -l $signal)))" || fail "SIG$signal did not end the probe by itself"
    check_terminal_back "after SIG$signal"
  done

  # A child forked while the terminal is taken (as the data reader is): a signal that ends it
  # leaves the terminal raw for the probe, which reads single keys and ends normally.
  start_shell
  run_probe --test-keys
  tm send-keys -t probe f
  wait_for "child " || fail "the probe forked no child"
  child=$(screen_text | grep -o 'child [0-9]*' | head -n 1 | cut -d' ' -f2)
  kill -INT "$child"
  tm send-keys -t probe w
  wait_for "child ended by signal 2" || fail "SIGINT did not end the child: $(screen_text | sed -n 9p)"
  tm send-keys -t probe x
  wait_for " 119 120" || fail "keys are not read one by one after the child ended"
  screen_text | grep -qF "Cancelled at" && fail "the child took the cancel path"
  tm send-keys -t probe Escape
  wait_for "EXIT=0" || fail "Esc did not end the probe after its child ended"
  check_terminal_back "after the child ended"
done

# A sanitizer's report while the terminal is taken reaches the error output, and the
# sanitizer's abort ends the probe by SIGABRT with the terminal given back.
if [ "$build" = sanitized ]; then
  term=${terms[0]}
  start_shell
  tm send-keys -t probe "clear; (UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 $probe --test-keys 2>$work/stderr.txt; exit \$?); echo EXIT=\$?" Enter
  wait_for "Keys (Esc ends):" || fail "the probe did not start"
  tm send-keys -t probe u
  wait_for "EXIT=134" || fail "the sanitizer's report did not end the probe by SIGABRT: $(screen_text)"
  grep -q "runtime error: signed integer overflow" "$work/stderr.txt" ||
    fail "the sanitizer's report is not on the error output: $(cat "$work/stderr.txt")"
  grep -qF "console_probe: held standard error" "$work/stderr.txt" ||
    fail "the held standard error was lost"
  check_terminal_back "after the sanitizer's report"
fi

echo "$((${#terms[@]})) terminal types, $failures failures"
[ "$failures" -eq 0 ]
