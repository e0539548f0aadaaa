// Keyboard events as a Windows console reports them, decoded into the keys
// the editor reads: the same bytes a POSIX terminal sends for the same keys,
// and kKeyIgnored for the cursor and function keys.
//
// The console reports keys as records, not as byte sequences: a key's
// virtual key code, the character it types (in the console's input code
// page, 0 for none), whether it went down or up and which shift keys were
// held. Escape is a record of its own, so a lone Escape never waits for a
// pause, and a cursor key can never be mistaken for Escape and more keys.
// The decoding is plain data in, key out, so that it is tested everywhere.

#ifndef WEALTH_SHARED_PLATFORM_KEY_EVENTS_H_
#define WEALTH_SHARED_PLATFORM_KEY_EVENTS_H_

#include <cstdint>

namespace wealth::platform {

// The state of the shift keys, as the console reports it.
inline constexpr std::uint32_t kRightAltHeld = 0x0001;
inline constexpr std::uint32_t kLeftAltHeld = 0x0002;
inline constexpr std::uint32_t kRightCtrlHeld = 0x0004;
inline constexpr std::uint32_t kLeftCtrlHeld = 0x0008;
inline constexpr std::uint32_t kShiftHeld = 0x0010;

// The virtual key codes the decoding looks at.
inline constexpr std::uint16_t kVirtualShift = 0x10;
inline constexpr std::uint16_t kVirtualControl = 0x11;
inline constexpr std::uint16_t kVirtualAlt = 0x12;
inline constexpr std::uint16_t kVirtualCapsLock = 0x14;
inline constexpr std::uint16_t kVirtualLeftWindows = 0x5B;
inline constexpr std::uint16_t kVirtualRightWindows = 0x5C;
inline constexpr std::uint16_t kVirtualNumLock = 0x90;
inline constexpr std::uint16_t kVirtualScrollLock = 0x91;
inline constexpr std::uint16_t kVirtualLeftShift = 0xA0;  // ... 0xA5 right Alt

struct KeyEvent {
  bool key_down = false;
  std::uint16_t virtual_key = 0;
  std::uint8_t character = 0;  // 0: the key types no character
  std::uint32_t control_state = 0;
};

// DecodeKeyEvent's result for an event that is no key of its own: a key
// going up, or a shift key going down.
inline constexpr int kNotAKey = -2;

// The key an event stands for: a byte 0 ... 255, kKeyIgnored (console.h) or
// kNotAKey.
int DecodeKeyEvent(const KeyEvent& event);

}  // namespace wealth::platform

#endif  // WEALTH_SHARED_PLATFORM_KEY_EVENTS_H_
