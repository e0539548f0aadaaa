// A screen in memory for driving the editor in tests: a queue of keys in,
// the screen as text out.

#ifndef WEALTH_TESTS_EDITOR_MEMORY_SCREEN_H_
#define WEALTH_TESTS_EDITOR_MEMORY_SCREEN_H_

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/screen.h"

namespace wealth::testing_support {

// Keys as typed: each byte of `typed` is one key.
inline std::vector<int> Keys(std::string_view typed) {
  std::vector<int> keys;
  for (char c : typed) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

inline std::vector<int> operator+(std::vector<int> a,
                                  const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline const std::vector<int> kFunctionKey = {kIgnoredKey};
// The key the terminal gives when it is back after a stop.
inline const std::vector<int> kRedraw = {kRedrawKey};

// The screen shows a clear as "\f" and the bell as "\a". When the keys run
// out the keyboard is gone. With `to_stdout`, everything shown is written to
// standard output as well, for tests whose editor ends the process.
struct MemoryScreen final : Screen {
  explicit MemoryScreen(std::vector<int> k, bool to_stdout = false)
      : keys(std::move(k)), echo(to_stdout) {}

  int ReadKey() override {
    if (next == keys.size()) return kNoMoreKeys;
    if (keys[next] == kRedrawKey) redraws_at.push_back(shown.size());
    return keys[next++];
  }
  void Write(std::string_view bytes) override { Show(bytes); }
  void Clear() override { Show("\f"); }
  void Bell() override { Show("\a"); }

  void Show(std::string_view bytes) {
    shown.append(bytes);
    if (echo) (void)write(STDOUT_FILENO, bytes.data(), bytes.size());
  }

  std::vector<int> keys;
  std::size_t next = 0;
  bool echo;
  std::string shown;
  // How much had been shown when each redraw key was read.
  std::vector<std::size_t> redraws_at;
};

}  // namespace wealth::testing_support

#endif  // WEALTH_TESTS_EDITOR_MEMORY_SCREEN_H_
