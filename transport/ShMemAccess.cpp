// Access to the objects a client creates: its own account and the server's account.
#include <pwd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "transport/FFLLProtShMem.h"
#include "transport/ShMemSystem.h"
#include "win/Windows.h"

namespace {

// The calling process's account.
bool OwnSid(std::vector<BYTE>& Sid) {
  HANDLE Token = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token)) return false;
  // TokenUser data is a TOKEN_USER whose Sid pointer leads into this same buffer, so the SID is
  // copied out before Info goes away.
  std::vector<BYTE> Info(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE);
  DWORD Needed = 0;
  BOOL Ok = GetTokenInformation(Token, TokenUser, Info.data(), static_cast<DWORD>(Info.size()), &Needed);
  if (!Ok && Needed > Info.size()) {
    Info.resize(Needed);
    Ok = GetTokenInformation(Token, TokenUser, Info.data(), static_cast<DWORD>(Info.size()), &Needed);
  }
  // CloseHandle may change the last error, and the caller reports it, so it is saved here and put
  // back below.
  DWORD Error = Ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(Token);
  if (!Ok) {
    SetLastError(Error);
    return false;
  }
  PSID User = reinterpret_cast<TOKEN_USER*>(Info.data())->User.Sid;
  Sid.resize(GetLengthSid(User));
  return CopySid(static_cast<DWORD>(Sid.size()), Sid.data(), User) != FALSE;
}

// The account the transport's setting names, as a user name or a numeric user id.
bool ServerSid(const std::string& Account, std::vector<BYTE>& Sid) {
  std::string Name = Account;
  bool Numeric = !Account.empty();
  // "1000" is looked up as a user id, "user1000" goes on as a name; a user name made only of
  // digits is therefore read as an id.
  for (char Ch : Account) Numeric = Numeric && std::isdigit(static_cast<unsigned char>(Ch));
  if (Numeric) {
    passwd* Entry = getpwuid(static_cast<uid_t>(std::strtoul(Account.c_str(), nullptr, 10)));
    if (Entry == nullptr) {
      // getpwuid does not set the last error that SetObjectAccess records, so it is set by hand.
      SetLastError(ERROR_NONE_MAPPED);
      return false;
    }
    Name = Entry->pw_name;
  }
  DWORD SidSize = SECURITY_MAX_SID_SIZE;
  Sid.assign(SidSize, 0);
  char Domain[256];
  DWORD DomainSize = sizeof(Domain);
  SID_NAME_USE Use;
  if (!LookupAccountNameA(nullptr, Name.c_str(), Sid.data(), &SidSize, Domain, &DomainSize, &Use)) return false;
  // Trimmed from the maximum to its real length, because the access list is sized from Sid.size().
  Sid.resize(GetLengthSid(Sid.data()));
  return true;
}

}  // namespace

// Replaces the object's access list with full access for the caller and, if the setting names one,
// the server's account. On failure the error outputs are filled and false is returned.
bool SetObjectAccess(HANDLE Handle, int& ErrorCode, std::string& ErrorText) {
  OSVERSIONINFOA Version;
  if (GetVersionExA(&Version) && Version.dwPlatformId != VER_PLATFORM_WIN32_NT) return true;

  auto Fail = [&] {
    ShMemRecordLastError(ErrorCode, ErrorText);
    return false;
  };
  std::vector<std::vector<BYTE>> Sids(1);
  if (!OwnSid(Sids[0])) return Fail();
  // Read afresh each time, so that a changed setting applies to the next connection.
  const char* Server = std::getenv(ShMemServerAccountVar);
  if (Server != nullptr && *Server != '\0') {
    Sids.emplace_back();
    if (!ServerSid(Server, Sids.back())) return Fail();
  }

  DWORD AclSize = sizeof(ACL);
  // An entry's struct already counts the SID's first DWORD, hence the subtraction. Two SIDs of 28
  // bytes give 8 + 2 * (12 - 4 + 28) = 80 bytes.
  for (const auto& Sid : Sids)
    AclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(Sid.size());
  std::vector<BYTE> AclBuffer(AclSize + sizeof(DWORD));  // DWORD-aligned slack
  auto* Acl = reinterpret_cast<PACL>(AclBuffer.data());
  if (!InitializeAcl(Acl, AclSize, ACL_REVISION)) return Fail();
  for (auto& Sid : Sids)
    if (!AddAccessAllowedAce(Acl, ACL_REVISION, GENERIC_ALL, Sid.data())) return Fail();

  SECURITY_DESCRIPTOR Descriptor;
  if (!InitializeSecurityDescriptor(&Descriptor, SECURITY_DESCRIPTOR_REVISION)) return Fail();
  // The descriptor only points to the list, so AclBuffer must outlive the call that applies it.
  if (!SetSecurityDescriptorDacl(&Descriptor, TRUE, Acl, FALSE)) return Fail();
  if (!SetKernelObjectSecurity(Handle, DACL_SECURITY_INFORMATION, &Descriptor)) return Fail();
  return true;
}

std::string ShMemSystemErrorText(int ErrorCode) {
  char Buffer[512];
  DWORD Len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(ErrorCode), 0, Buffer, sizeof(Buffer), nullptr);
  return std::string(Buffer, Len);
}

void ShMemRecordLastError(int& ErrorCode, std::string& ErrorText) {
  // Read before the text is fetched, since that system call can overwrite the last error.
  ErrorCode = static_cast<int>(GetLastError());
  ErrorText = ShMemSystemErrorText(ErrorCode);
}

// Call directly after creating the object: the last error still tells whether it existed. False
// means an existing object denied the change; after other failures the result is true with the
// error outputs filled.
bool ShMemAdmitOrRefuse(HANDLE Handle, int& ErrorCode, std::string& ErrorText) {
  const bool Existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (SetObjectAccess(Handle, ErrorCode, ErrorText)) return true;
  // Only the object's owner may set its access list.
  return !(Existed && ErrorCode == static_cast<int>(ERROR_ACCESS_DENIED));
}
