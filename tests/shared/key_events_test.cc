#include "shared/platform/key_events.h"

#include <gtest/gtest.h>

#include "shared/platform/console.h"

namespace wealth::platform {
namespace {

constexpr std::uint32_t kCtrl = kLeftCtrlHeld;
constexpr std::uint32_t kAltGr = kRightAltHeld | kLeftCtrlHeld;

KeyEvent Down(std::uint16_t virtual_key, std::uint8_t character,
              std::uint32_t control_state = 0) {
  return KeyEvent{true, virtual_key, character, control_state};
}

TEST(KeyEvents, DecodeIntoTheBytesATerminalSends) {
  struct Case {
    const char* what;
    KeyEvent event;
    int key;
  } cases[] = {
      {"letter", Down('A', 'a'), 'a'},
      {"shifted letter", Down('A', 'A', kShiftHeld), 'A'},
      {"digit", Down('5', '5'), '5'},
      {"Enter", Down(0x0D, '\r'), '\r'},
      {"Backspace", Down(0x08, 0x08), 0x08},
      {"Tab", Down(0x09, '\t'), '\t'},
      {"Escape", Down(0x1B, 0x1B), 0x1B},
      {"Escape without its character", Down(0x1B, 0), 0x1B},
      {"Enter without its character", Down(0x0D, 0), '\r'},
      {"Ctrl-C", Down('C', 0x03, kCtrl), 0x03},
      {"Ctrl-S", Down('S', 0x13, kRightCtrlHeld), 0x13},
      {"Ctrl-D without its character", Down('D', 0, kCtrl), 0x04},
      {"Ctrl-F without its character", Down('F', 0, kRightCtrlHeld), 0x06},
      {"AltGr types the layout's character", Down('Q', '@', kAltGr), '@'},
      {"code-page character", Down(0xDE, 0x84), 0x84},
      {"keypad digit", Down(0x65, '5', 0x20), '5'},
      {"left arrow", Down(0x25, 0, 0x100), kKeyIgnored},
      {"Delete", Down(0x2E, 0, 0x100), kKeyIgnored},
      {"Home", Down(0x24, 0), kKeyIgnored},
      {"F1", Down(0x70, 0), kKeyIgnored},
      {"Alt and a letter", Down('X', 'x', kLeftAltHeld), kKeyIgnored},
      {"Ctrl and a digit", Down('2', 0, kCtrl), kKeyIgnored},
      {"key going up", KeyEvent{false, 'A', 'a', 0}, kNotAKey},
      {"Shift alone", Down(kVirtualShift, 0, kShiftHeld), kNotAKey},
      {"Ctrl alone", Down(kVirtualControl, 0, kCtrl), kNotAKey},
      {"Alt alone", Down(kVirtualAlt, 0, kLeftAltHeld), kNotAKey},
      {"right Alt alone", Down(kVirtualLeftShift + 5, 0, kRightAltHeld),
       kNotAKey},
      {"Caps Lock", Down(kVirtualCapsLock, 0), kNotAKey},
      {"Windows key", Down(kVirtualLeftWindows, 0), kNotAKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKeyEvent(c.event), c.key) << c.what;
  }
}

}  // namespace
}  // namespace wealth::platform
