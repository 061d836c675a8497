// Single-byte code pages of dBASE language drivers: the byte at offset 29 of a table's
// header says how its text is encoded. Text leaves this layer as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dbf {

class CodePage {
public:
  // The code page of a language driver byte; nullptr when the driver is not one we know.
  // Driver 0 (none given) reads as Windows ANSI, as the engine assumes for such files.
  static const CodePage* ForDriver(uint8_t driver);
  // The language driver byte we write for new tables (Windows ANSI).
  static constexpr uint8_t DefaultDriver = 0x57;

  const std::string& Name() const { return FName; }
  std::string Decode(std::string_view bytes) const;
  // Throws ValueError(file, ...) when a character has no byte in this code page or the
  // input is not UTF-8.
  std::string Encode(std::string_view utf8, const std::string& file) const;

  explicit CodePage(std::string name);

private:
  std::string FName;
  char32_t FToUnicode[256] = {};
  std::unordered_map<char32_t, uint8_t> FFromUnicode;
};

// UTF-8 helpers shared by the code pages and the field layer.
void AppendUtf8(std::string& out, char32_t c);
// Decodes one character at s[i], advancing i; returns false on malformed input.
bool NextUtf8(std::string_view s, size_t& i, char32_t& c);

}  // namespace dbf
