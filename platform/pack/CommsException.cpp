#include "pack/CommsException.h"

namespace {

constexpr TffStringTable::TEntry GeneralStrings[] = {
    {ffErrServerCannotCall, "Servers cannot issue call requests, they only listen"},
    {ffErrCannotConnect, "Cannot locate or connect to network server."},
};

std::string TableText(const TffStringTable& Table, int Code) {
  std::string_view Text = Table[Code];
  if (!Text.empty()) return std::string(Text);
  return "Error " + std::to_string(Code);
}

} // namespace

const TffStringTable FF_GENERAL_STRINGS(GeneralStrings, sizeof(GeneralStrings) / sizeof(GeneralStrings[0]));

std::string_view TffStringTable::operator[](int Code) const {
  for (int I = 0; I < FCount; ++I)
    if (FEntries[I].Code == Code) return FEntries[I].Text;
  return {};
}

EffException::EffException(const TffStringTable& Table, int AErrorCode)
    : FMessage(TableText(Table, AErrorCode)), FErrorCode(AErrorCode) {}
