/*
 * Translates text between the single-byte code page named by a DBF language driver byte and UTF-8.
 * ForDriver turns the driver byte into a code page name and hands out one cached CodePage per
 * name. The constructor asks iconv about all 256 bytes once and fills two tables, byte to Unicode
 * and back. Decode and Encode then work from those tables alone, using AppendUtf8 and NextUtf8 for
 * the UTF-8 side.
 */
#include "bde/CodePage.h"

#include <iconv.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "bde/DbfError.h"

namespace dbf {

namespace {

// Language driver bytes and the single-byte code pages they stand for.
const char* DriverCodePage(uint8_t driver) {
  // clang-format off
  switch (driver) {
    case 0x00: case 0x03: case 0x57: case 0x58: case 0x59: return "CP1252";
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15:
    case 0x18: case 0x19: case 0x1B: return "CP437";
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16:
    case 0x1A: case 0x1D: case 0x25: case 0x37: return "CP850";
    case 0x04: return "MACINTOSH";
    case 0x08: case 0x17: case 0x66: return "CP865";
    case 0x1C: return "CP863";
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return "CP852";
    case 0x24: return "CP860";
    case 0x26: case 0x65: return "CP866";
    case 0x67: return "CP861";
    case 0x6A: return "CP737";
    case 0x6B: return "CP857";
    case 0x7C: return "CP874";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0x96: return "MAC-CYRILLIC";
    case 0x97: return "MACCENTRALEUROPE";
    case 0x98: return "MACGREEK";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCA: return "CP1254";
    case 0xCB: return "CP1253";
    case 0xCC: return "CP1257";
    default: return nullptr;
  }
  // clang-format on
}

}  // namespace

// The thresholds pick the shortest form. U+20AC takes the three-byte branch and gives E2 82 AC.
// The value is not checked here.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Needs i < s.size(). On success i moves past the whole sequence; on failure i stays put, though c
// may already hold a partial value.
bool NextUtf8(std::string_view s, size_t& i, char32_t& c) {
  auto b = uint8_t(s[i]);
  int extra;
  if (b < 0x80)
    extra = 0;
  else if ((b >> 5) == 6)
    extra = 1;
  else if ((b >> 4) == 14)
    extra = 2;
  else if ((b >> 3) == 30)
    extra = 3;
  else
    return false;
  // The lead byte counts too: E2 needs two more bytes, so with only two left in all (2 <= 2) the
  // sequence is cut short.
  if (s.size() - i <= size_t(extra)) return false;
  c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    auto n = uint8_t(s[i + k]);
    if ((n & 0xC0) != 0x80) return false;
    c = (c << 6) | (n & 0x3F);
  }
  static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past U+10FFFF. C0 80 decodes to 0, below the
  // two-byte minimum 0x80, and fails.
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

CodePage::CodePage(std::string name) : FName(std::move(name)) {
  iconv_t cd = iconv_open("UTF-32LE", FName.c_str());
  for (int b = 0; b < 256; ++b) {
    char32_t u = char32_t(b);  // bytes the code page leaves undefined keep their own number
    if (cd != iconv_t(-1)) {
      char in = char(b);
      uint8_t outBuf[8];
      char* ip = &in;
      char* op = reinterpret_cast<char*>(outBuf);
      size_t il = 1, ol = sizeof outBuf;
      // One descriptor serves all 256 bytes, so its state is reset to keep each conversion
      // independent of the one before.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Four bytes left of the eight means exactly one UTF-32 unit was written; any other result
      // keeps the byte's own number.
      if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 4)
        u = char32_t(outBuf[0] | outBuf[1] << 8 | outBuf[2] << 16 | uint32_t(outBuf[3]) << 24);
    }
    FToUnicode[b] = u;
    // emplace keeps the first entry, so when two bytes share a character the lower byte is the one
    // Encode writes.
    FFromUnicode.emplace(u, uint8_t(b));
  }
  if (cd != iconv_t(-1)) iconv_close(cd);
}

const CodePage* CodePage::ForDriver(uint8_t driver) {
  const char* name = DriverCodePage(driver);
  if (!name) return nullptr;
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<CodePage>> pages;
  std::lock_guard<std::mutex> guard(lock);
  // Entries are never removed, so the returned pointer stays valid while the map lives. Driver
  // bytes sharing a name share one object.
  auto& slot = pages[name];
  if (!slot) slot = std::make_unique<CodePage>(name);
  return slot.get();
}

std::string CodePage::Decode(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto b = uint8_t(ch);
    // ASCII is copied directly only where the page maps the byte to itself.
    if (b < 0x80 && FToUnicode[b] == b)
      out += ch;
    else
      AppendUtf8(out, FToUnicode[b]);
  }
  return out;
}

std::string CodePage::Encode(std::string_view utf8, const std::string& file) const {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = uint8_t(utf8[i]);
    if (b < 0x80 && FToUnicode[b] == b) {
      out += char(b);
      ++i;
      continue;
    }
    char32_t c;
    // NextUtf8 advances i here.
    if (!NextUtf8(utf8, i, c)) throw ValueError(file, "text is not valid UTF-8");
    auto it = FFromUnicode.find(c);
    // There is no substitute character: the first one the page lacks ends the call with an error
    // naming it.
    if (it == FFromUnicode.end()) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
      throw ValueError(file, std::string("character ") + code + " cannot be stored in code page " + FName);
    }
    out += char(it->second);
  }
  return out;
}

}  // namespace dbf
