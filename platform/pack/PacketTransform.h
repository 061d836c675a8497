// The pack's packet transform. Every packet leaves a sender transformed in place and the
// receive step restores it in place; both sides of a connection use these two routines.
// The transform changes every byte and leaves the length as it is.
#pragma once
#include <cstddef>

void ffTransformPacket(void* Data, std::size_t Len);
void ffRestorePacket(void* Data, std::size_t Len);
