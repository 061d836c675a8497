// Inside the transport: the system's error code and text for a refused request.
#pragma once
#include <string>

#include "win/WinTypes.h"

// Code and message text of the failure the system just reported, as the system formats it.
void ShMemRecordLastError(int& ErrorCode, std::string& ErrorText);
std::string ShMemSystemErrorText(int ErrorCode);

// Right after a create call that returned Handle: gives the object its access list. False
// when the name already belonged to an object of another account, which a connection must
// never use (that account could read and write its packets); the code and text then tell
// of the refusal. Any other failure is only recorded.
bool ShMemAdmitOrRefuse(HANDLE Handle, int& ErrorCode, std::string& ErrorText);
