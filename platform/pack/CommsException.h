// Exceptions of the pack's communications layer and the pack's string tables.
// The pack keeps its own exception base so that it stands on the window system alone.
#pragma once
#include <exception>
#include <string>
#include <string_view>

// A table of the pack's messages, looked up by error number.
class TffStringTable {
public:
  struct TEntry {
    int Code;
    const char* Text;
  };
  constexpr TffStringTable(const TEntry* AEntries, int ACount) : FEntries(AEntries), FCount(ACount) {}
  // The text for Code, or an empty view when the table has none.
  std::string_view operator[](int Code) const;

private:
  const TEntry* FEntries;
  int FCount;
};

// Error numbers of the general string table.
constexpr int ffErrServerCannotCall = 129;
constexpr int ffErrCannotConnect = 11278;
constexpr int ffErrConnectionLost = 11280;
constexpr int ffErrReplyTimeout = 11281;
constexpr int ffErrRequestTooLarge = 11282;
constexpr int ffErrIncompatibleServer = 11283;
constexpr int ffErrNotConnected = 11284;
constexpr int ffErrProtocolNotAvailable = 11285;
constexpr int ffErrFaultyReply = 11286;
constexpr int ffErrRequestFailed = 11287;
constexpr int ffErrNotLoggedIn = 11288;

extern const TffStringTable FF_GENERAL_STRINGS;

// Base of every exception the pack raises: a message and the pack's error number
// (0 when the exception was built from a plain message).
class EffException : public std::exception {
public:
  explicit EffException(std::string AMessage, int AErrorCode = 0)
      : FMessage(std::move(AMessage)), FErrorCode(AErrorCode) {}
  // Built from a string table entry; an entry the table lacks still names its number.
  EffException(const TffStringTable& Table, int AErrorCode);

  const std::string& Message() const { return FMessage; }
  int ErrorCode() const { return FErrorCode; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
  int FErrorCode;
};

// Raised by the communications layer and its transports.
class EffCommsException : public EffException {
public:
  using EffException::EffException;
};
