// The platform layer for user interrupts (Ctrl-C).
//
// An interrupt ends the program at once with status 255 and no report.
// Console output that has been gathered but not yet written is written
// first, so that every line printed before the interrupt reaches the
// output. While gathered output is being written the interrupt is held off;
// it takes effect as soon as the write is complete, so a line is never lost
// half-way through a write and never written twice.

#ifndef WEALTH_SHARED_PLATFORM_INTERRUPT_H_
#define WEALTH_SHARED_PLATFORM_INTERRUPT_H_

namespace wealth::platform {

// From now on an interrupt calls `last_words`, which must be safe in a
// signal handler, and ends the process with status 255.
void EndOnInterrupt(void (*last_words)());

// Whether HoldInterrupts actually held them, so that Release undoes exactly
// that (holds nest, and the handler itself runs with interrupts held).
struct InterruptHold {
  bool held = false;
};

// Holds off interrupts, when EndOnInterrupt is in force; cheap otherwise.
InterruptHold HoldInterrupts();
// Ends the hold; an interrupt that arrived meanwhile takes effect here.
void ReleaseInterrupts(InterruptHold hold);

}  // namespace wealth::platform

#endif  // WEALTH_SHARED_PLATFORM_INTERRUPT_H_
