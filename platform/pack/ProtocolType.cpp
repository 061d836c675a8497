/*
 * Maps each protocol type to a filed class pointer, under a mutex, and to its name; values past
 * ptSharedMem are turned away before they can index either table.
 */
#include "pack/ProtocolType.h"

#include <array>
#include <mutex>

namespace {

struct TRegistry {
  std::mutex Mutex;
  std::array<const TffCommsProtocolClass*, ptSharedMem + 1> Classes{};
};

// Built on the first call, so a class can be filed during static initialisation, whatever the
// order.
TRegistry& Registry() {
  static TRegistry R;
  return R;
}

}  // namespace

void ffRegisterProtocolClass(TffProtocolType Protocol, const TffCommsProtocolClass* Class) {
  if (Protocol > ptSharedMem) return;
  std::lock_guard<std::mutex> Guard(Registry().Mutex);
  // Only the pointer is kept: the class object must outlive its filing.
  Registry().Classes[Protocol] = Class;
}

const TffCommsProtocolClass* ffProtocolClass(TffProtocolType Protocol) {
  if (Protocol > ptSharedMem) return nullptr;
  std::lock_guard<std::mutex> Guard(Registry().Mutex);
  return Registry().Classes[Protocol];
}

std::string_view ffProtocolTypeName(TffProtocolType Protocol) {
  static constexpr std::string_view Names[] = {"ptSingleUser", "ptTCPIP",    "ptIPXSPX",
                                               "ptNetBIOS",    "ptRegistry", "ptSharedMem"};
  return Protocol <= ptSharedMem ? Names[Protocol] : std::string_view{};
}
