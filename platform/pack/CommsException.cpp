/*
 * Turns error numbers into message texts for the exceptions. An exception built from a table
 * copies its text once, through TableText, and keeps the number beside it.
 */
#include "pack/CommsException.h"

namespace {

constexpr TffStringTable::TEntry GeneralStrings[] = {
    {ffErrServerCannotCall, "Servers cannot issue call requests, they only listen"},
    {ffErrCannotConnect, "Cannot locate or connect to network server."},
    {ffErrConnectionLost, "The connection to the server was lost."},
    {ffErrReplyTimeout, "The server did not reply in time."},
    {ffErrRequestTooLarge, "The request is too large."},
    {ffErrIncompatibleServer, "The server speaks another version of the protocol."},
    {ffErrNotConnected, "Not connected to a server."},
    {ffErrProtocolNotAvailable, "The protocol is not available in this build."},
    {ffErrFaultyReply, "The server's reply is malformed."},
    {ffErrRequestFailed, "The server could not answer the request."},
    {ffErrNotLoggedIn, "The client has not logged in."},
};

// A code without an entry, say 7, becomes "Error 7", so the message is not empty.
std::string TableText(const TffStringTable& Table, int Code) {
  std::string_view Text = Table[Code];
  if (!Text.empty()) return std::string(Text);
  return "Error " + std::to_string(Code);
}

}  // namespace

// The constexpr constructor and constant arguments set this up before any dynamic initialisation,
// so static objects elsewhere can use it.
const TffStringTable FF_GENERAL_STRINGS(GeneralStrings, sizeof(GeneralStrings) / sizeof(GeneralStrings[0]));

// The first entry with the code wins.
std::string_view TffStringTable::operator[](int Code) const {
  for (int I = 0; I < FCount; ++I)
    if (FEntries[I].Code == Code) return FEntries[I].Text;
  return {};
}

EffException::EffException(const TffStringTable& Table, int AErrorCode)
    : FMessage(TableText(Table, AErrorCode)), FErrorCode(AErrorCode) {}
