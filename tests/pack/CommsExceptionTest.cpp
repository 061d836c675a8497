/*
 * Checks three separate pieces of the pack: exceptions built from a string table or from plain
 * text, the in-place packet transform with its inverse, and the register of protocol classes by
 * type. The packet test works on its own buffers, while the class register outlives a test, so the
 * test that fills a slot also empties it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "pack/CommsException.h"
#include "pack/PacketTransform.h"
#include "pack/ProtocolType.h"

namespace {

TEST(EffCommsException, FromTheGeneralStringTableCarriesItsNumber) {
  EffCommsException E(FF_GENERAL_STRINGS, ffErrServerCannotCall);
  EXPECT_EQ(E.Message(), "Servers cannot issue call requests, they only listen");
  EXPECT_EQ(E.ErrorCode(), 129);
  EXPECT_STREQ(E.what(), E.Message().c_str());
  EXPECT_EQ(EffCommsException(FF_GENERAL_STRINGS, 11278).Message(), "Cannot locate or connect to network server.");
  // A number the table lacks still tells which error it was.
  EXPECT_EQ(EffCommsException(FF_GENERAL_STRINGS, 4711).Message(), "Error 4711");
}

TEST(EffCommsException, FromAPlainMessageHasNumberZeroAndIsAnEffException) {
  try {
    throw EffCommsException("Shared Memory Create Failed");
  } catch (const EffException& E) {
    EXPECT_EQ(E.Message(), "Shared Memory Create Failed");
    EXPECT_EQ(E.ErrorCode(), 0);
  }
}

class PacketTransformTest : public testing::TestWithParam<std::size_t> {};

TEST_P(PacketTransformTest, ChangesEveryByteAndTheReceiveStepRestoresIt) {
  const std::size_t Len = GetParam();
  std::vector<std::uint8_t> Original(Len);
  // The factor 31 is odd, so 256 bytes in a row all differ before the pattern repeats: 7, 38, 69,
  // 100 and so on.
  for (std::size_t I = 0; I < Len; ++I) Original[I] = static_cast<std::uint8_t>(I * 31 + 7);
  std::vector<std::uint8_t> Packet = Original;
  ffTransformPacket(Packet.data(), Len);
  for (std::size_t I = 0; I < Len; ++I) ASSERT_NE(Packet[I], Original[I]) << "byte " << I;
  // Transforming twice is no way back: a side that transforms instead of restoring garbles.
  std::vector<std::uint8_t> Twice = Packet;
  ffTransformPacket(Twice.data(), Len);
  for (std::size_t I = 0; I < Len; ++I) ASSERT_NE(Twice[I], Original[I]) << "byte " << I;
  ffRestorePacket(Packet.data(), Len);
  EXPECT_EQ(Packet, Original);
}

// 255 and 256 lie on either side of the point where a position no longer fits a byte.
INSTANTIATE_TEST_SUITE_P(Lengths, PacketTransformTest, testing::Values(1, 4, 255, 256, 1000, 65532));

TEST(ProtocolType, ClassesAreFiledByTypeInDeclaredOrder) {
  EXPECT_EQ(static_cast<int>(ptSingleUser), 0);
  EXPECT_EQ(static_cast<int>(ptSharedMem), 5);
  static const TffCommsProtocolClass Fake{"TFake", nullptr};
  EXPECT_EQ(ffProtocolClass(ptRegistry), nullptr);
  ffRegisterProtocolClass(ptRegistry, &Fake);
  EXPECT_EQ(ffProtocolClass(ptRegistry), &Fake);
  // Filing null empties the slot, so no pointer to Fake is left for a later test.
  ffRegisterProtocolClass(ptRegistry, nullptr);
  EXPECT_EQ(ffProtocolClass(ptRegistry), nullptr);
}

}  // namespace
