// Run-time basics of the framework: the scalar names its callers use, the exception family,
// sets over enumerations, and the text conversions (StrToInt and friends).
#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

using String = std::string;  // byte string; text is UTF-8, #nn escapes in form resources are bytes
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using Boolean = bool;

// ---------------------------------------------------------------------------------------
// Exceptions

class Exception : public std::exception {
public:
  explicit Exception(String Msg) : FMessage(std::move(Msg)) {}
  ~Exception() override = default;
  const String& Message() const noexcept { return FMessage; }
  void SetMessage(String Msg) { FMessage = std::move(Msg); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  String FMessage;
};

// The silent exception: the application's exception handling swallows it without a message.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
  explicit EAbort(String Msg) : Exception(std::move(Msg)) {}
};
[[noreturn]] void Abort();

class EConvertError : public Exception {
  using Exception::Exception;
};
class EInvalidCast : public Exception {
public:
  EInvalidCast() : Exception("Invalid class typecast") {}
  explicit EInvalidCast(String Msg) : Exception(std::move(Msg)) {}
};
class EInvalidGraphic : public Exception {
  using Exception::Exception;
};
class EInvalidOperation : public Exception {
  using Exception::Exception;
};
class EListError : public Exception {
  using Exception::Exception;
};
class EComponentError : public Exception {
  using Exception::Exception;
};
class EPackageError : public Exception {
  using Exception::Exception;
};
class EResNotFound : public Exception {
  using Exception::Exception;
};

// Form-resource errors. Line and Column are 1-based positions in the text; 0 when the error
// has no place in the text (a writer error, say).
class EFilerError : public Exception {
public:
  explicit EFilerError(String Msg, int Line = 0, int Column = 0);
  int Line() const noexcept { return FLine; }
  int Column() const noexcept { return FColumn; }

private:
  int FLine;
  int FColumn;
};
class EReadError : public EFilerError {
  using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
  using EFilerError::EFilerError;
};
class EClassNotFound : public EFilerError {
  using EFilerError::EFilerError;
};
// Malformed text (bad token, unexpected end): always carries its line and column.
class EParserError : public EReadError {
  using EReadError::EReadError;
};

// ---------------------------------------------------------------------------------------
// Sets over one-byte enumerations with consecutive values from 0 (at most 64 elements).

template <class E>
class TSetOf {
  static_assert(std::is_enum_v<E>, "TSetOf needs an enumeration");

public:
  using Element = E;
  constexpr TSetOf() = default;
  constexpr TSetOf(std::initializer_list<E> Items) {
    for (E e : Items) FBits |= Bit(e);
  }
  static constexpr TSetOf FromBits(std::uint64_t Bits) {
    TSetOf s;
    s.FBits = Bits;
    return s;
  }
  constexpr std::uint64_t Bits() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSetOf& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSetOf& Exclude(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr TSetOf operator+(TSetOf o) const { return FromBits(FBits | o.FBits); }
  constexpr TSetOf operator-(TSetOf o) const { return FromBits(FBits & ~o.FBits); }
  constexpr TSetOf operator*(TSetOf o) const { return FromBits(FBits & o.FBits); }
  constexpr bool operator==(const TSetOf&) const = default;

private:
  static constexpr std::uint64_t Bit(E e) { return std::uint64_t{1} << static_cast<unsigned>(e); }
  std::uint64_t FBits = 0;
};

// ---------------------------------------------------------------------------------------
// Conversions

// Text to a 32-bit integer: optional leading blanks; then either an optional sign and
// decimal digits within -2147483648..2147483647, or one of the prefixes $, x, X, 0x, 0X and
// hexadecimal digits whose value fits 32 bits (no sign); nothing may follow; empty fails.
// Raises EConvertError "'<text>' is not a valid integer value".
Integer StrToInt(std::string_view S);
bool TryStrToInt(std::string_view S, Integer& Value);
Integer StrToIntDef(std::string_view S, Integer Default);
String IntToStr(std::int64_t Value);
String IntToHex(std::uint64_t Value, int Digits);

// ASCII case folding, as identifiers and component names need.
String UpperCase(std::string_view S);
String LowerCase(std::string_view S);
int CompareText(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
String Trim(std::string_view S);
bool IsValidIdent(std::string_view S);
