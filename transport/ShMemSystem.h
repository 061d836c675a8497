// Inside the transport: the system's error code and text for a refused request.
#pragma once
#include <string>

// Code and message text of the failure the system just reported, as the system formats it.
void ShMemRecordLastError(int& ErrorCode, std::string& ErrorText);
std::string ShMemSystemErrorText(int ErrorCode);
