// A line of text built in place, without allocation: straight in a
// stream's buffer (the list entries and the console's entry lines, see
// text_output.h), or in a buffer of its own that reaches the screen in one
// write (the editor's whole menu). Fields are right-aligned: a text shorter
// than its field gets spaces in front, a longer one is written whole, never
// cut.
//
// Capacity: each user sizes the buffer for its longest text, from the widths
// and the longest texts it adds, and checks that bound at compile time. At
// run time every addition is checked against the capacity as well; one that
// would not fit is a fault of the caller and stops the program (abort)
// rather than write a cut line.
//
// Behind the capacity lies a slack of kLineBlock bytes, so that short pieces
// (spaces, names, number texts) are copied as whole fixed-size blocks, which
// the compiler turns into a few moves; only the first `length` characters
// count.

#ifndef WEALTH_SHARED_LINE_BUFFER_H_
#define WEALTH_SHARED_LINE_BUFFER_H_

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace wealth {

// The end of every line the system writes, on the console, in a list or on
// the editor's screen.
inline constexpr std::string_view kLineEnd = "\r\n";

inline constexpr std::size_t kLineBlock = 64;

// A line of at most Capacity characters built at `chars`, which has room for
// kLineRoom<Capacity> bytes, the slack included; the first `length` count.
template <std::size_t Capacity>
inline constexpr std::size_t kLineRoom = Capacity + kLineBlock;
template <std::size_t Capacity>
struct Line {
  static constexpr std::size_t kCapacity = Capacity;
  char* chars = nullptr;
  std::size_t length = 0;
  std::string_view view() const { return {chars, length}; }
};

// A line in a buffer of its own.
template <std::size_t Capacity>
struct LineBuffer : Line<Capacity> {
  LineBuffer() { this->chars = storage.data(); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  std::array<char, kLineRoom<Capacity>> storage;
};

// Stops the program unless `n` more characters fit.
template <std::size_t C>
inline void CheckRoom(const Line<C>& line, std::size_t n) {
  if (n > C - line.length) std::abort();
}

template <std::size_t C>
inline void AddText(Line<C>* line, std::string_view text) {
  CheckRoom(*line, text.size());
  std::memcpy(line->chars + line->length, text.data(), text.size());
  line->length += text.size();
}

// `n` spaces: as one block, which ends inside the slack, when they fit in
// one.
template <std::size_t C>
inline void AddSpaces(Line<C>* line, std::size_t n) {
  static constexpr std::array<char, kLineBlock> kSpaces = [] {
    std::array<char, kLineBlock> spaces{};
    spaces.fill(' ');
    return spaces;
  }();
  CheckRoom(*line, n);
  char* end = line->chars + line->length;
  if (n <= kLineBlock) {
    std::memcpy(end, kSpaces.data(), kLineBlock);
  } else {
    std::memset(end, ' ', n);
  }
  line->length += n;
}

// The first `length` characters of a fixed array of at most kLineBlock
// bytes, copied as one block.
template <std::size_t C, std::size_t N>
inline void AddBlock(Line<C>* line, const std::array<char, N>& chars,
                     std::size_t length) {
  static_assert(N <= kLineBlock, "the slack holds one block");
  if (length > N) std::abort();
  CheckRoom(*line, length);
  std::memcpy(line->chars + line->length, chars.data(), N);
  line->length += length;
}

// The spaces in front of a text of `text_length` in a field of `width`, for
// a field whose text is added in several pieces.
template <std::size_t C>
inline void AddFieldPadding(Line<C>* line, std::size_t text_length,
                            std::size_t width) {
  if (text_length < width) AddSpaces(line, width - text_length);
}

// `text` as a field of `width`: right-aligned, never cut.
template <std::size_t C>
inline void AddField(Line<C>* line, std::string_view text, std::size_t width) {
  AddFieldPadding(line, text.size(), width);
  AddText(line, text);
}

// The same for the first `length` characters of a fixed array, copied as a
// block.
template <std::size_t C, std::size_t N>
inline void AddField(Line<C>* line, const std::array<char, N>& chars,
                     std::size_t length, std::size_t width) {
  AddFieldPadding(line, length, width);
  AddBlock(line, chars, length);
}

}  // namespace wealth

#endif  // WEALTH_SHARED_LINE_BUFFER_H_
