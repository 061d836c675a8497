/*
 * Turns integers into text and back, compares and folds text, and builds error messages with a
 * text position. TryStrToInt holds the parsing rules; StrToInt and StrToIntDef wrap it and differ
 * in raising EConvertError or returning a fallback. Case folding covers the ASCII letters alone,
 * whatever the locale, and the comparisons rest on it. No state is shared, so calls need no order.
 */
#include "vcl/SysUtils.h"

void Abort() { throw EAbort(); }

static String PositionText(const String& Msg, int Line, int Column) {
  // A line of zero or less means no position is known, and the message stays bare.
  if (Line <= 0) return Msg;
  return "Line " + IntToStr(Line) + ", column " + IntToStr(Column) + ": " + Msg;
}

EFilerError::EFilerError(String Msg, int Line, int Column)
    : Exception(PositionText(Msg, Line, Column)), FLine(Line), FColumn(Column) {}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Skips leading spaces but refuses trailing ones, and leaves Value untouched on failure. "$1F",
// "x1F" and "0x1F" all give 31.
bool TryStrToInt(std::string_view S, Integer& Value) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  if (i == S.size()) return false;
  std::size_t hexStart = 0;
  if (S[i] == '$' || S[i] == 'x' || S[i] == 'X')
    hexStart = i + 1;
  else if (S[i] == '0' && i + 1 < S.size() && (S[i + 1] == 'x' || S[i + 1] == 'X'))
    hexStart = i + 2;
  if (hexStart != 0) {
    if (hexStart == S.size()) return false;
    std::uint64_t v = 0;
    for (std::size_t k = hexStart; k < S.size(); ++k) {
      int d = HexDigit(S[k]);
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
      // Checking after each digit keeps v far from overflowing 64 bits, however long the input.
      if (v > 0xFFFFFFFFu) return false;
    }
    // All 32 bits are accepted, so "$FFFFFFFF" becomes -1.
    Value = static_cast<Integer>(static_cast<std::uint32_t>(v));
    return true;
  }
  bool negative = false;
  if (S[i] == '+' || S[i] == '-') {
    negative = S[i] == '-';
    ++i;
  }
  if (i == S.size()) return false;
  std::int64_t v = 0;
  // The negative range reaches one further: "-2147483648" is valid, "2147483648" is not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < S.size(); ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    v = v * 10 + (S[i] - '0');
    if (v > limit) return false;
  }
  Value = static_cast<Integer>(negative ? -v : v);
  return true;
}

Integer StrToInt(std::string_view S) {
  Integer v = 0;
  if (!TryStrToInt(S, v)) throw EConvertError("'" + String(S) + "' is not a valid integer value");
  return v;
}

Integer StrToIntDef(std::string_view S, Integer Default) {
  Integer v = 0;
  return TryStrToInt(S, v) ? v : Default;
}

String IntToStr(std::int64_t Value) { return std::to_string(Value); }

String IntToHex(std::uint64_t Value, int Digits) {
  static const char hex[] = "0123456789ABCDEF";
  String s;
  // The body runs at least once, so zero gives "0". Digits is a minimum: 10 with 4 digits gives
  // "000A", and longer values are not cut.
  do {
    s.insert(s.begin(), hex[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  while (static_cast<int>(s.size()) < Digits) s.insert(s.begin(), '0');
  return s;
}

static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

String UpperCase(std::string_view S) {
  String r(S);
  for (char& c : r) c = Upper(c);
  return r;
}

String LowerCase(std::string_view S) {
  String r(S);
  for (char& c : r) c = Lower(c);
  return r;
}

int CompareText(std::string_view A, std::string_view B) {
  std::size_t n = A.size() < B.size() ? A.size() : B.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(Upper(A[i]));
    unsigned char b = static_cast<unsigned char>(Upper(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (A.size() == B.size()) return 0;
  // When one text is a prefix of the other, the shorter sorts first.
  return A.size() < B.size() ? -1 : 1;
}

bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }

String Trim(std::string_view S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return String(S.substr(b, e - b));
}

bool IsValidIdent(std::string_view S) {
  if (S.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(S[0])) return false;
  for (char c : S)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}
