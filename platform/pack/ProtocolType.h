// The transports the pack's comms engine can select, and the class references through
// which it creates one. A transport library files its class under its type when it is
// loaded, so the pack never refers to a transport by name.
#pragma once
#include <cstdint>
#include <string_view>

enum TffProtocolType : std::uint8_t { ptSingleUser, ptTCPIP, ptIPXSPX, ptNetBIOS, ptRegistry, ptSharedMem };

class TffBaseCommsProtocol;

// The identifier of a protocol type ("ptSharedMem"), or "" for a value outside the type.
std::string_view ffProtocolTypeName(TffProtocolType Protocol);

// The protocol class's virtual constructor: Create(Name, Mode).
using TffProtocolCreateFunc = TffBaseCommsProtocol* (*)(std::string_view Name, std::uint8_t Mode);

struct TffCommsProtocolClass {
  std::string_view ClassName;
  TffProtocolCreateFunc Create = nullptr;
};

// Files the class for a protocol type (a later filing replaces an earlier one).
void ffRegisterProtocolClass(TffProtocolType Protocol, const TffCommsProtocolClass* Class);
// The class filed for a protocol type, or nullptr.
const TffCommsProtocolClass* ffProtocolClass(TffProtocolType Protocol);
