// Inside the transport: a guard over the views of connection blocks. A block is a station
// file, and any process that may write it can also cut it short; a view of the lost part
// would then raise SIGBUS on the next access. Under the guard such an access finds zero
// memory instead, the view counts as severed from its block, and the connection that owns
// it reports the block as no longer valid.
#pragma once
#include <cstddef>

// Guards the view [View, View + Size); returns the guard's number, or -1 when every guard
// is in use (the view then stays unguarded).
int ShMemGuardView(void* View, std::size_t Size);
// Ends the guard before its view is unmapped.
void ShMemUnguardView(int Guard);
// True once an access through the guarded view found its backing gone.
bool ShMemViewSevered(int Guard);
