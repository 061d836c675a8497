// Security: SIDs for the station's accounts, access lists in the system's binary layout,
// and SetKernelObjectSecurity, which turns an access list into the POSIX ACL of a named
// object's file (owner-only plus one entry per admitted account).
#include <acl/libacl.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "win/Internal.h"

using namespace win::detail;

namespace {

constexpr BYTE kUnixAuthority = 22;  // S-1-22-1-<uid>: a Unix user
constexpr BYTE kWorldAuthority = 1;  // S-1-1-0: everyone

// Laid out without padding, so Sub starts at byte 8 and a SID with Count sub-authorities takes 8 +
// 4 * Count bytes. The struct has room for the maximum, so copies out of it must use that length
// and not sizeof.
struct TRawSid {
  BYTE Revision;
  BYTE Count;
  BYTE Authority[6];
  DWORD Sub[SID_MAX_SUB_AUTHORITIES];
};

// Fills in a SID of two sub-authorities, so 8 + 4 * 2 = 16 bytes are in use; callers copy just
// those.
void MakeUserSid(TRawSid& s, uid_t uid) {
  std::memset(&s, 0, sizeof s);
  s.Revision = 1;
  s.Count = 2;
  s.Authority[5] = kUnixAuthority;
  s.Sub[0] = 1;
  s.Sub[1] = static_cast<DWORD>(uid);
}

// The account a SID names: a uid, -1 for everyone, -2 for a SID of no account here.
long long SidAccount(const TRawSid* s) {
  // The wide return type keeps each 32-bit uid non-negative: uid 4294967295 stays that number and
  // cannot be mistaken for the -1 of everyone.
  if (s->Authority[5] == kUnixAuthority && s->Count == 2 && s->Sub[0] == 1) return s->Sub[1];
  if (s->Authority[5] == kWorldAuthority && s->Count == 1 && s->Sub[0] == 0) return -1;
  return -2;
}

// Walks the entries and gathers the rights per account. It gives up at the first malformed entry
// and leaves grants half filled, so the caller must drop the map on false.
bool ReadAcl(PACL acl, std::map<long long, ACCESS_MASK>& grants) {
  if (!acl || (acl->AclRevision != ACL_REVISION && acl->AclRevision != 4) || acl->AclSize < sizeof(ACL))
    return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  std::size_t off = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (off + sizeof(ACE_HEADER) > acl->AclSize) return false;
    ACE_HEADER hdr;
    std::memcpy(&hdr, base + off, sizeof hdr);
    // The lower bound makes each step move forward and keeps the subtraction for sidMax from
    // wrapping; the upper bound keeps the entry inside the list.
    if (hdr.AceSize < sizeof(ACCESS_ALLOWED_ACE) || off + hdr.AceSize > acl->AclSize) return false;
    // A list with any other kind of entry is refused whole: passing over a deny entry would open
    // the object wider than the list says.
    if (hdr.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    ACCESS_MASK mask;
    std::memcpy(&mask, base + off + sizeof hdr, sizeof mask);
    const auto* sid = reinterpret_cast<const TRawSid*>(base + off + sizeof hdr + sizeof mask);
    std::size_t sidMax = hdr.AceSize - sizeof hdr - sizeof mask;
    // The test for 8 bytes comes first because Count lies within them. A SID with Count 2 needs 16
    // bytes, so its entry must be at least 24 long.
    if (sidMax < 8 || sid->Count > SID_MAX_SUB_AUTHORITIES || 8u + 4u * sid->Count > sidMax) return false;
    // Several entries for one account add up. SIDs of no account here all land under -2, which
    // SetKernelObjectSecurity never turns into an entry.
    grants[SidAccount(sid)] |= mask;
    off += hdr.AceSize;
  }
  return true;
}

// Reduces a mask to read and write; one matching bit is enough. GENERIC_WRITE alone gives both,
// because write brings read with it.
acl_perm_t PermsOf(ACCESS_MASK m) {
  acl_perm_t p = 0;
  if (m & (GENERIC_ALL | GENERIC_READ | FILE_MAP_READ | SYNCHRONIZE | STANDARD_RIGHTS_ALL | 0x0001)) p |= ACL_READ;
  if (m & (GENERIC_ALL | GENERIC_WRITE | FILE_MAP_WRITE)) p |= ACL_WRITE;
  // Waiting on an event needs the read side of its pipe, setting it the write side.
  if (p & ACL_WRITE) p |= ACL_READ;
  return p;
}

// The list is passed by reference because acl_create_entry may move it and update the pointer.
// Tags without a qualifier take a null who. A failure can leave a half-made entry behind, so the
// caller must discard the list.
bool AddEntry(acl_t& a, acl_tag_t tag, const uid_t* who, acl_perm_t perms) {
  acl_entry_t e;
  acl_permset_t ps;
  if (acl_create_entry(&a, &e) != 0 || acl_set_tag_type(e, tag) != 0) return false;
  if (who && acl_set_qualifier(e, who) != 0) return false;
  if (acl_get_permset(e, &ps) != 0 || acl_clear_perms(ps) != 0) return false;
  if ((perms & ACL_READ) && acl_add_perm(ps, ACL_READ) != 0) return false;
  if ((perms & ACL_WRITE) && acl_add_perm(ps, ACL_WRITE) != 0) return false;
  return acl_set_permset(e, ps) == 0;
}

}  // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR p, DWORD rev) {
  if (!p || rev != SECURITY_DESCRIPTOR_REVISION) {
    SetError(rev != SECURITY_DESCRIPTOR_REVISION ? ERROR_INVALID_SECURITY_DESCR : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<SECURITY_DESCRIPTOR*>(p) = SECURITY_DESCRIPTOR{};
  static_cast<SECURITY_DESCRIPTOR*>(p)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

// Stores the pointer and not the entries, so the list must stay alive as long as the descriptor is
// used. A list that is present but null means open to all, unlike an empty one, which admits
// nobody.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR p, BOOL present, PACL dacl, BOOL defaulted) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(p);
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  // Both flags are cleared first, so a second call replaces the earlier setting instead of adding
  // to it.
  sd->Control = static_cast<WORD>(sd->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) sd->Control |= SE_DACL_PRESENT;
  if (present && defaulted) sd->Control |= SE_DACL_DEFAULTED;
  sd->Dacl = present ? dacl : nullptr;
  return TRUE;
}

// Writes the header only; AddAccessAllowedAce clears the space of each entry as it appends it. The
// limit 0xFFFC is the largest multiple of 4 that the 16-bit AclSize can hold.
BOOL InitializeAcl(PACL acl, DWORD len, DWORD rev) {
  if (!acl || len < sizeof(ACL) || len > 0xFFFC) {
    SetError(len < sizeof(ACL) ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (rev != ACL_REVISION && rev != 4) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  acl->AclRevision = static_cast<BYTE>(rev);
  acl->Sbz1 = 0;
  // Rounded down so the list never claims bytes past the buffer: a length of 103 gives 100.
  acl->AclSize = static_cast<WORD>(len & ~3u);
  acl->AceCount = 0;
  acl->Sbz2 = 0;
  return TRUE;
}

// Appends one entry behind the last; the revision argument is ignored. The same SID may be added
// twice, as ReadAcl merges the masks.
BOOL AddAccessAllowedAce(PACL acl, DWORD, DWORD mask, PSID sid) {
  if (!acl || acl->AclSize < sizeof(ACL)) {
    SetError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (!IsValidSid(sid)) {
    SetError(ERROR_INVALID_SID);
    return FALSE;
  }
  // Find the end of the entries already there.
  BYTE* base = reinterpret_cast<BYTE*>(acl);
  std::size_t off = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER hdr;
    if (off + sizeof hdr > acl->AclSize) {
      SetError(ERROR_INVALID_ACL);
      return FALSE;
    }
    std::memcpy(&hdr, base + off, sizeof hdr);
    // An entry of size zero would leave off where it is, and the new entry would overwrite it.
    if (hdr.AceSize == 0) {
      SetError(ERROR_INVALID_ACL);
      return FALSE;
    }
    off += hdr.AceSize;
  }
  DWORD sidLen = GetLengthSid(sid);
  std::size_t size = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sidLen;
  size = (size + 3) & ~std::size_t{3};
  // For a user SID the entry takes 4 + 4 + 16 = 24 bytes, so a list for one such entry needs 32
  // with its 8-byte header.
  if (off + size > acl->AclSize) {
    SetError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  ACE_HEADER hdr{ACCESS_ALLOWED_ACE_TYPE, 0, static_cast<WORD>(size)};
  std::memset(base + off, 0, size);
  std::memcpy(base + off, &hdr, sizeof hdr);
  std::memcpy(base + off + sizeof hdr, &mask, sizeof mask);
  std::memcpy(base + off + sizeof hdr + sizeof mask, sid, sidLen);
  ++acl->AceCount;
  return TRUE;
}

// Checks everything and builds the whole ACL in memory before acl_set_fd, the one step that
// touches the file, so a failure before it leaves the old permissions in place.
BOOL SetKernelObjectSecurity(HANDLE h, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR p) {
  auto o = FindHandle(h);
  if (!o) return FALSE;
  if (o->Kind == TObject::TKind::Token) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(p);
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  if (info != DACL_SECURITY_INFORMATION) {
    SetError(ERROR_NOT_SUPPORTED);  // owners and groups stay those of the creating account
    return FALSE;
  }
  std::map<long long, ACCESS_MASK> grants;
  bool everyone = !(sd->Control & SE_DACL_PRESENT) || !sd->Dacl;  // no list: open to all
  if (!everyone && !ReadAcl(sd->Dacl, grants)) {
    SetError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (o->Path.empty()) return TRUE;  // an unnamed object cannot be opened by anyone else
  struct stat st {};
  if (fstat(o->Fd, &st) != 0) {
    SetErrnoError();
    return FALSE;
  }
  if (st.st_uid != geteuid() && geteuid() != 0) {
    SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Rights start at none: an owner the list does not name gets no entry rights from it, and a
  // present list without entries shuts out the owner too.
  acl_perm_t owner = 0, other = 0, mask = 0;
  if (everyone) {
    owner = other = ACL_READ | ACL_WRITE;
  } else {
    if (auto it = grants.find(st.st_uid); it != grants.end()) owner = PermsOf(it->second);
    if (auto it = grants.find(-1); it != grants.end()) other = PermsOf(it->second);
  }
  // A POSIX ACL is valid only with these three entries; the 4 is a starting size, and the list
  // grows as accounts are added.
  acl_t a = acl_init(4);
  bool ok = a != nullptr && AddEntry(a, ACL_USER_OBJ, nullptr, owner) && AddEntry(a, ACL_GROUP_OBJ, nullptr, 0) &&
            AddEntry(a, ACL_OTHER, nullptr, other);
  for (const auto& [who, m] : grants) {
    // Negative keys are no uids, and the owner is already covered by ACL_USER_OBJ.
    if (!ok || who < 0 || static_cast<uid_t>(who) == st.st_uid) continue;
    uid_t u = static_cast<uid_t>(who);
    acl_perm_t perms = PermsOf(m);
    mask |= perms;
    ok = AddEntry(a, ACL_USER, &u, perms);
  }
  // The mask caps what named accounts really get, so it must be the union of their rights: with
  // one reader and one writer it is read and write. An ACL with named accounts is invalid without
  // it.
  if (ok) ok = AddEntry(a, ACL_MASK, nullptr, mask);
  if (ok) ok = acl_set_fd(o->Fd, a) == 0;
  // Taken before acl_free, which could change errno.
  DWORD err = ok ? 0 : ErrnoToError(errno);
  if (a) acl_free(a);
  if (!ok) {
    SetError(err ? err : ERROR_INVALID_ACL);
    return FALSE;
  }
  return TRUE;
}

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
  if (process != GetCurrentProcess() || !token) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The token keeps the effective uid of this moment; a later change of uid does not show in it.
  auto o = std::make_shared<TObject>(TObject::TKind::Token);
  o->Uid = geteuid();
  *token = AddHandle(o);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS cls, LPVOID buf, DWORD len, LPDWORD ret) {
  auto o = FindHandle(token);
  if (!o) return FALSE;
  if (o->Kind != TObject::TKind::Token || cls != TokenUser) {
    SetError(o->Kind != TObject::TKind::Token ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD need = sizeof(TOKEN_USER) + 8 + 4 * 2;
  // Set before the size check, so a caller may pass a null buffer to learn the size, then call
  // again.
  if (ret) *ret = need;
  if (!buf || len < need) {
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* tu = static_cast<TOKEN_USER*>(buf);
  // The SID sits in the caller's buffer right behind TOKEN_USER, and User.Sid points at it, so the
  // pointer is good only while that buffer stays in place.
  BYTE* sidAt = static_cast<BYTE*>(buf) + sizeof(TOKEN_USER);
  TRawSid s;
  MakeUserSid(s, o->Uid);
  std::memcpy(sidAt, &s, 16);
  tu->User.Sid = sidAt;
  tu->User.Attributes = 0;
  return TRUE;
}

BOOL LookupAccountNameA(LPCSTR system, LPCSTR name, PSID sid, LPDWORD cbSid, LPSTR domain, LPDWORD cchDomain,
                        SID_NAME_USE* use) {
  if ((system && *system) || !name || !cbSid || !cchDomain) {
    SetError(system && *system ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  passwd pw{}, *res = nullptr;
  char buf[4096];
  // An unknown name returns 0 with a null res, so both must be tested.
  if (getpwnam_r(name, &pw, buf, sizeof buf, &res) != 0 || !res) {
    SetError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  static const char kDomain[] = "Unix User";
  DWORD needSid = 16, needDom = sizeof kDomain;
  // Both sizes are reported together, so one failed call tells the caller all it must allocate.
  // The domain size counts the closing zero here (10) but not on success (9).
  if (!sid || *cbSid < needSid || !domain || *cchDomain < needDom) {
    *cbSid = needSid;
    *cchDomain = needDom;
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  TRawSid s;
  MakeUserSid(s, pw.pw_uid);
  std::memcpy(sid, &s, needSid);
  std::memcpy(domain, kDomain, sizeof kDomain);
  *cbSid = needSid;
  *cchDomain = needDom - 1;
  if (use) *use = SidTypeUser;
  return TRUE;
}

// Trusts Count as it stands, so a SID from outside should pass IsValidSid first; null gives 0.
DWORD GetLengthSid(PSID p) {
  const auto* s = static_cast<const TRawSid*>(p);
  return s ? 8u + 4u * s->Count : 0;
}

BOOL IsValidSid(PSID p) {
  const auto* s = static_cast<const TRawSid*>(p);
  return s && s->Revision == 1 && s->Count <= SID_MAX_SUB_AUTHORITIES;
}

// Compares only the bytes in use. An invalid SID equals nothing, not even itself.
BOOL EqualSid(PSID a, PSID b) {
  if (!IsValidSid(a) || !IsValidSid(b)) return FALSE;
  DWORD n = GetLengthSid(a);
  return n == GetLengthSid(b) && std::memcmp(a, b, n) == 0;
}

BOOL CopySid(DWORD len, PSID dst, PSID src) {
  if (!IsValidSid(src)) {
    SetError(ERROR_INVALID_SID);
    return FALSE;
  }
  // The length comes from the source's own Count, hence the validity check before it.
  DWORD n = GetLengthSid(src);
  if (!dst || len < n) {
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(dst, src, n);
  return TRUE;
}

// Reports fixed values whatever the host runs. The caller must set dwOSVersionInfoSize beforehand;
// a larger structure is accepted, but only the fields below are filled.
BOOL GetVersionExA(OSVERSIONINFOA* v) {
  if (!v || v->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  v->dwMajorVersion = 5;
  v->dwMinorVersion = 0;
  v->dwBuildNumber = 2195;
  v->dwPlatformId = VER_PLATFORM_WIN32_NT;
  v->szCSDVersion[0] = 0;
  return TRUE;
}
