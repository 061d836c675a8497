// Temporary: every call fails until implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "win/Windows.h"

// Each function here ignores its arguments, writes nothing through its pointers and returns the
// zero of its type at once: FALSE, a null handle or the number 0. Nothing is stored, so no call
// affects a later one and no order of calls matters. Callers that test a BOOL or a handle see
// failure, but where Win32 gives zero another meaning, as in the wait calls and the last-error
// value, they see that meaning instead. A program can hold one definition of each function, so a
// working one, such as those in Window.cpp, has to take the place of its line here.
ATOM RegisterClassA(const WNDCLASSA* lpWndClass) { return {}; }
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) { return {}; }
// The zero result is the only signal, because lpWndClass keeps whatever the caller had in it.
BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASSA* lpWndClass) { return {}; }
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                     int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                     LPVOID lpParam) { return {}; }
HWND CreateWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                   int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) { return {}; }
BOOL DestroyWindow(HWND hWnd) { return {}; }
BOOL IsWindow(HWND hWnd) { return {}; }
BOOL IsChild(HWND hWndParent, HWND hWnd) { return {}; }
HWND GetParent(HWND hWnd) { return {}; }
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) { return {}; }
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) { return {}; }
// Win32 returns the previous value here, so zero is ambiguous and callers usually consult
// GetLastError. That is zero too, so the pair reads as success with an old value of 0.
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) { return {}; }
LONG GetWindowLongA(HWND hWnd, int nIndex) { return {}; }
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) { return {}; }
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) { return {}; }
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) { return {}; }
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) { return {}; }
// The buffer isn't even terminated, so a caller must go by the length of 0 and not read lpString.
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) { return {}; }
int GetWindowTextLengthA(HWND hWnd) { return {}; }
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) { return {}; }
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) { return {}; }
// The rectangle keeps its earlier contents in this call and the next. A caller that skips the
// result computes with whatever it put there, for example 0 by 0 from a default RECT.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) { return {}; }
BOOL GetClientRect(HWND hWnd, LPRECT lpRect) { return {}; }
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) { return {}; }
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) { return {}; }
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) { return {}; }
HWND WindowFromPoint(POINT Point) { return {}; }
BOOL ShowWindow(HWND hWnd, int nCmdShow) { return {}; }
BOOL IsWindowVisible(HWND hWnd) { return {}; }
BOOL EnableWindow(HWND hWnd, BOOL bEnable) { return {}; }
BOOL IsWindowEnabled(HWND hWnd) { return {}; }
HWND SetFocus(HWND hWnd) { return {}; }
HWND GetFocus() { return {}; }
HWND SetCapture(HWND hWnd) { return {}; }
BOOL ReleaseCapture() { return {}; }
HWND GetCapture() { return {}; }
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) { return {}; }
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) { return {}; }
void PostQuitMessage(int nExitCode) { }
// Zero is also a common genuine answer to a message, so a caller can't tell from it whether a
// window procedure ran.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) { return {}; }
// Here zero does mean failure or timeout in Win32, and lpdwResult isn't written, so it must not be
// read afterwards.
LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            PDWORD_PTR lpdwResult) { return {}; }
BOOL InSendMessage() { return {}; }
BOOL ReplyMessage(LRESULT lResult) { return {}; }
// FALSE means that no message is waiting, so a polling loop goes straight to its idle work.
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) { return {}; }
// Win32 returns 0 from this call for WM_QUIT, so a loop that runs while the result is above 0 ends
// on its first pass. lpMsg isn't filled in, so its wParam holds no exit code.
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) { return {}; }
// Returns without blocking, so a loop that relies on this call to rest between messages keeps
// running.
BOOL WaitMessage() { return {}; }
BOOL TranslateMessage(const MSG* lpMsg) { return {}; }
LRESULT DispatchMessageA(const MSG* lpMsg) { return {}; }
DWORD GetQueueStatus(UINT flags) { return {}; }
LONG GetMessageTime() { return {}; }
DWORD GetMessagePos() { return {}; }
UINT RegisterWindowMessageA(LPCSTR lpString) { return {}; }
// Zero means that no timer was made, so there is no identifier to give to KillTimer and
// lpTimerFunc isn't called.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) { return {}; }
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) { return {}; }
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) { return {}; }
BOOL ValidateRect(HWND hWnd, const RECT* lpRect) { return {}; }
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) { return {}; }
BOOL UpdateWindow(HWND hWnd) { return {}; }
// Zero reads as a key that is up; for GetKeyState it also means that the key isn't toggled.
SHORT GetAsyncKeyState(int vKey) { return {}; }
SHORT GetKeyState(int vKey) { return {}; }
BOOL GetCursorPos(LPPOINT lpPoint) { return {}; }
UINT GetDoubleClickTime() { return {}; }
// The clock stands at 0 and Sleep returns at once. A loop that waits for a tick difference, say
// now - start >= 100, computes 0 - 0 each time and doesn't end by itself.
DWORD GetTickCount() { return {}; }
void Sleep(DWORD dwMilliseconds) { }
DWORD SleepEx(DWORD dwMilliseconds, BOOL bAlertable) { return {}; }
// Process and thread identities are both 0, and so is the result of GetWindowThreadProcessId. A
// test for whether a window belongs to the calling thread therefore compares 0 with 0 and
// succeeds.
DWORD GetCurrentProcessId() { return {}; }
DWORD GetCurrentThreadId() { return {}; }
// Failure is a null handle here, as in Win32, and not INVALID_HANDLE_VALUE, so callers must
// compare with 0.
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName) { return {}; }
HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) { return {}; }
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) { return {}; }
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) { return {}; }
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName) { return {}; }
HANDLE OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) { return {}; }
BOOL SetEvent(HANDLE hEvent) { return {}; }
BOOL ResetEvent(HANDLE hEvent) { return {}; }
BOOL CloseHandle(HANDLE hObject) { return {}; }
// In Win32 zero is WAIT_OBJECT_0, so this reports the object as signalled without waiting,
// whatever the timeout.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) { return {}; }
// Zero names the first handle as the signalled one, or all of them when bWaitAll is set.
// MsgWaitForMultipleObjects reads the same way.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) { return {}; }
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) { return {}; }
HANDLE GetCurrentProcess() { return {}; }
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) { return {}; }
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted) { return {}; }
BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) { return {}; }
BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) { return {}; }
BOOL SetKernelObjectSecurity(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                             PSECURITY_DESCRIPTOR SecurityDescriptor) { return {}; }
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle) { return {}; }
// ReturnLength isn't written, so the usual first call that asks for the needed size learns nothing
// from it.
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, LPDWORD ReturnLength) { return {}; }
BOOL LookupAccountNameA(LPCSTR lpSystemName, LPCSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                        LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, SID_NAME_USE* peUse) { return {}; }
DWORD GetLengthSid(PSID pSid) { return {}; }
BOOL IsValidSid(PSID pSid) { return {}; }
// FALSE says that the two differ, even when both arguments are the same pointer.
BOOL EqualSid(PSID pSid1, PSID pSid2) { return {}; }
BOOL CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid) { return {}; }
BOOL GetVersionExA(OSVERSIONINFOA* lpVersionInformation) { return {}; }
// Zero is ERROR_SUCCESS, so a failed call leaves no reason behind, and a code given to
// SetLastError can't be read back.
DWORD GetLastError() { return {}; }
void SetLastError(DWORD dwErrCode) { }
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, void* Arguments) { return {}; }
// Null is the success result of this call in Win32, though no memory is released.
HLOCAL LocalFree(HLOCAL hMem) { return {}; }
namespace win {
// Zero is the null window, so the caller is told that no window received the input.
HWND InjectKey(int, bool) { return 0; }
HWND InjectChar(unsigned char) { return 0; }
void SetKeyState(int, bool) {}
HWND InjectMouse(HWND, UINT, int, int, int) { return 0; }
void ResetInput() {}
}
