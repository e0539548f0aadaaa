#include "shared/platform/key_events.h"

#include "shared/platform/console.h"

namespace wealth::platform {
namespace {

// Keys that only change what the next key types.
bool IsShiftKey(std::uint16_t key) {
  switch (key) {
    case kVirtualShift:
    case kVirtualControl:
    case kVirtualAlt:
    case kVirtualCapsLock:
    case kVirtualLeftWindows:
    case kVirtualRightWindows:
    case kVirtualNumLock:
    case kVirtualScrollLock:
      return true;
    default:
      return key >= kVirtualLeftShift && key <= kVirtualLeftShift + 5;
  }
}

}  // namespace

int DecodeKeyEvent(const KeyEvent& event) {
  if (!event.key_down || IsShiftKey(event.virtual_key)) return kNotAKey;
  bool alt = (event.control_state & (kLeftAltHeld | kRightAltHeld)) != 0;
  bool ctrl = (event.control_state & (kLeftCtrlHeld | kRightCtrlHeld)) != 0;
  // Alt with a key is a function key on this console; Ctrl and Alt together
  // are AltGr, which types the characters of many keyboard layouts.
  if (alt && !ctrl) return kKeyIgnored;
  if (event.character != 0) return event.character;
  // Backspace, Tab, Enter and Escape type the control code that is their
  // virtual key code; some consoles (wine's, for Escape) leave it out.
  switch (event.virtual_key) {
    case 0x08:
    case 0x09:
    case 0x0D:
    case 0x1B:
      return event.virtual_key;
    default:
      break;
  }
  // A console that leaves Ctrl and a letter without its character still
  // means the control code (Ctrl-S is Backspace to the line editor).
  if (ctrl && !alt && event.virtual_key >= 'A' && event.virtual_key <= 'Z') {
    return event.virtual_key - 'A' + 1;
  }
  return kKeyIgnored;  // cursor keys, Ins, Del, Home, End, F1 ... F12
}

}  // namespace wealth::platform
