// The platform layer for user interrupts (Ctrl-C) and for the signals that
// end a process from outside (SIGTERM, SIGHUP).
//
// An interrupt ends the program at once with status 255 and no report; a
// SIGTERM or SIGHUP ends it with that signal's usual status. Console output
// that has been gathered but not yet written is written first, so that every
// line printed before the signal reaches the output. While gathered output
// is being written the signal is held off; it takes effect as soon as the
// write is complete, so a line is never lost half-way through a write and
// never written twice.

#ifndef WEALTH_SHARED_PLATFORM_INTERRUPT_H_
#define WEALTH_SHARED_PLATFORM_INTERRUPT_H_

namespace wealth::platform {

// From now on an interrupt, SIGTERM or SIGHUP calls `last_words`, which
// must be safe in a signal handler, and ends the process: status 255 after
// an interrupt, the signal's default action after the others. A write
// beyond a file-size limit fails from now on (SIGXFSZ is ignored), so that
// it is reported as any failed write.
void EndOnInterrupt(void (*last_words)());

// Whether HoldInterrupts actually held them, so that Release undoes exactly
// that (holds nest, and the handler itself runs with interrupts held).
struct InterruptHold {
  bool held = false;
};

// Holds off those signals, when EndOnInterrupt is in force; no system call.
InterruptHold HoldInterrupts();
// Ends the hold; an interrupt that arrived meanwhile takes effect here.
void ReleaseInterrupts(InterruptHold hold);

}  // namespace wealth::platform

#endif  // WEALTH_SHARED_PLATFORM_INTERRUPT_H_
