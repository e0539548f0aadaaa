// The settings reader and the editor's save: the bytes are kept.
//
// The input is the whole settings file: its first 243 bytes are the record,
// anything after them is ignored by the reader and is read here, as well,
// as a script of up to 32 edits typed into the menu (directory texts, weights
// typed as exact decimals, selections that only ring the bell). The editor
// loads the file, takes the keys, and saves on 0. The file must then hold
// exactly the record read, with only the edited items changed: an edited
// directory as typed (a backslash appended when missing, 80 characters at most,
// the bytes beyond its length as they were), an edited weight as the six bytes
// of the value typed. Every other byte is kept, a directory length above 80
// included.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/screen.h"
#include "editor/settings_editor.h"
#include "reference.h"
#include "shared/value_settings.h"

namespace wealth::fuzz {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct ScriptConsole final : Screen {
  std::string keys;
  std::size_t next = 0;
  int ReadKey() override {
    return next < keys.size() ? static_cast<unsigned char>(keys[next++])
                              : kNoMoreKeys;
  }
  void Write(std::string_view) override {}
  void Clear() override {}
  void Bell() override {}
};

// The exact decimal text of a six-byte value: N or NeM with N the integer
// significand scaled by 5^j and M = -j. Exponent bytes 108 ... 200 keep it
// within the 64 characters the editor reads.
std::string ExactText(const std::uint8_t* six) {
  std::uint64_t m = six[1] | std::uint64_t{six[2]} << 8 |
                    std::uint64_t{six[3]} << 16 | std::uint64_t{six[4]} << 24 |
                    std::uint64_t{six[5] & 0x7Fu} << 32 |
                    std::uint64_t{1} << 39;
  long k = static_cast<long>(six[0]) - 129 - 39;
  while ((m & 1) == 0) {
    m >>= 1;
    ++k;
  }
  using namespace reference;
  std::string text = (six[5] & 0x80) ? "-" : "";
  if (k >= 0) {
    return text + Decimal(ShiftedLeft(NaturalOf(m), static_cast<int>(k)));
  }
  return text + Decimal(Times(NaturalOf(m), Power(5, static_cast<int>(-k)))) +
         "e" + std::to_string(k);
}

// At most this many edits an input. Every edit redraws the whole menu,
// which is most of a run's time; the items do not act on one another, so
// more edits in one run reach nothing that this many cannot (each of the
// 27 items can still be edited, and any one of them again and again).
constexpr int kMostEdits = 32;

// Reads the edits from `script`, types them into `keys` and applies them
// to `expected`, the record as it must be saved.
void BuildEdits(std::string_view script, std::string* keys,
                std::vector<std::uint8_t>* expected) {
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t {
    return i < script.size() ? static_cast<std::uint8_t>(script[i++]) : 0;
  };
  for (int edits = 0; edits < kMostEdits && i < script.size(); ++edits) {
    switch (next() % 3) {
      case 0: {  // the directory: printable characters, at most 90
        std::size_t length = next() % 91;
        std::string text;
        for (std::size_t j = 0; j < length; ++j) {
          text += static_cast<char>(32 + next() % 95);
        }
        *keys += "1\r" + text + "\r";
        if (text.empty() || text.back() != '\\') text += '\\';
        if (text.size() > 80) text.resize(80);
        (*expected)[0] = static_cast<std::uint8_t>(text.size());
        for (std::size_t j = 0; j < text.size(); ++j) {
          (*expected)[1 + j] = static_cast<std::uint8_t>(text[j]);
        }
        break;
      }
      case 1: {  // a weight, typed exactly
        int item = 2 + next() % 26;
        std::uint8_t six[6];
        for (std::uint8_t& b : six) b = next();
        six[0] = static_cast<std::uint8_t>(108 + six[0] % 93);
        *keys += std::to_string(item) + "\r" + ExactText(six) + "\r";
        for (int j = 0; j < 6; ++j)
          (*expected)[81 + 6 * (item - 2) + j] = six[j];
        break;
      }
      default:  // a selection above 27: three bells, nothing changes
        *keys += std::to_string(28 + next() % 228) + "\r";
        break;
    }
  }
  *keys += "0\r";
}

std::string ReadWhole(const char* name) {
  std::string bytes;
  if (FILE* f = std::fopen(name, "rb")) {
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// The file lives in a directory of its own, in memory (/dev/shm) where the
// system has it: every input is a save, and each save flushes the file to
// disk before it ends, which on a disk costs far more than the rest of the
// run. In memory the save takes the same steps, the flush included.
char g_memory_scratch[] = "/dev/shm/wealth-settings-fuzz-XXXXXX";
char g_disk_scratch[] = "/tmp/wealth-settings-fuzz-XXXXXX";
const char* g_scratch = nullptr;

void RemoveScratchDirectory() {
  std::remove("QZVALUE.DAT");
  rmdir(g_scratch);
}

void EnterScratchDirectory() {
  if (g_scratch != nullptr) return;
  g_scratch = mkdtemp(g_memory_scratch);
  if (g_scratch == nullptr) g_scratch = mkdtemp(g_disk_scratch);
  Check(g_scratch != nullptr && chdir(g_scratch) == 0);
  std::atexit(RemoveScratchDirectory);
}

}  // namespace
}  // namespace wealth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace wealth::fuzz;
  if (size < wealth::kSettingsSize || size > 4096) return 0;
  EnterScratchDirectory();
  std::string_view file(reinterpret_cast<const char*>(data), size);
  FILE* f = std::fopen("QZVALUE.DAT", "wb");
  Check(f != nullptr && std::fwrite(file.data(), 1, size, f) == size &&
        std::fclose(f) == 0);

  std::vector<std::uint8_t> expected(data, data + wealth::kSettingsSize);
  ScriptConsole console;
  BuildEdits(file.substr(wealth::kSettingsSize), &console.keys, &expected);
  Check(wealth::RunSettingsEditor(&console) == 0);
  Check(console.next == console.keys.size());

  std::string saved = ReadWhole("QZVALUE.DAT");
  Check(saved == std::string(expected.begin(), expected.end()));
  return 0;
}
