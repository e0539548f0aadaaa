// The platform layer for signals: every signal disposition of both programs
// is set here, and nowhere else.
//
// An ending signal (one whose default action ends the process) ends the
// run at once, whatever call the program waits in: a write to a pipe nobody
// reads, a terminal stopped with Ctrl-S, a key read. The signals that end a
// run on purpose (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl-C,
// Ctrl-Break and the console closing) are handled: the program's last words
// are said on the way out. The others (SIGALRM, SIGUSR1, the real-time
// signals and the like) take their default action, which ends the run as
// promptly, unless a terminal is watched: then they are handled too, so that
// its modes are put back first. An interrupt (SIGINT, Ctrl-C) ends with
// status 255 and every other signal takes its default action, so that
// whoever started the program sees the signal's usual status. A signal that
// was ignored when the program started (nohup, a background job) stays
// ignored, and one that already had a handler (a sanitizer's) keeps it.
//
// A write to a pipe whose reader has gone, and one beyond the file-size
// limit, fail like any other write (SIGPIPE and SIGXFSZ are ignored), so
// that they are reported as failed writes.
//
// While the settings file is being saved the ending signals are held off,
// so that the save under way completes (a file rewritten in place is never
// left half old, half new); one that arrives meanwhile takes effect when the
// hold ends. Faults of the program itself (SIGSEGV and the like) are
// never held off.

#ifndef WEALTH_SHARED_PLATFORM_SIGNALS_H_
#define WEALTH_SHARED_PLATFORM_SIGNALS_H_

namespace wealth::platform {

// Takes over the signals that end a run on purpose. `last_words` (may
// be null) runs on the way out, told whether the signal is an interrupt; it
// runs in a signal handler, so it may only do what is safe there, and must
// not wait for ever (no write that blocks until a reader reads).
void EndOnSignals(void (*last_words)(bool interrupt));

// Called once the terminal's modes have been changed: every other ending
// signal is handled from now on, and `restore` puts the modes back on every
// way the process ends by a signal (faults included) and
// while a stop from outside holds it; `resumed` is told when the process
// goes on after a stop, so that the screen can be drawn again. Both run in
// signal handlers.
void WatchTerminal(void (*restore)(), void (*resumed)());

// Holds off the ending signals and the stops from the keyboard until the
// matching release; holds nest. Not the faults: they cannot wait.
void HoldEndingSignals();
void ReleaseEndingSignals();

}  // namespace wealth::platform

#endif  // WEALTH_SHARED_PLATFORM_SIGNALS_H_
