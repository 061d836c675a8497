// The structural check of a package file before the dynamic loader sees it: the ELF header,
// the program headers, every loaded segment and the section headers lie inside the file.
#include "vcl/PackageFile.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "vcl/Resources.h"

namespace vcl_internal {
namespace {
// The header of the framework library itself, as mapped: what a library must match to load
// into this process.
const ElfW(Ehdr) & OwnHeader() {
  return *reinterpret_cast<const ElfW(Ehdr)*>(ModuleOfAddress(reinterpret_cast<const void*>(&OwnHeader)));
}
bool Inside(std::uint64_t Offset, std::uint64_t Length, std::uint64_t Size) {
  return Offset <= Size && Length <= Size - Offset;
}
}  // namespace

std::string SharedLibraryFault(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary | std::ios::ate);
  if (!in) return "The file cannot be read";
  const auto end = in.tellg();
  if (end < 0) return "The file cannot be read";
  const std::uint64_t size = static_cast<std::uint64_t>(end);
  in.seekg(0);
  ElfW(Ehdr) h{};
  in.read(reinterpret_cast<char*>(&h), static_cast<std::streamsize>(std::min<std::uint64_t>(size, sizeof h)));
  if (size < SELFMAG || std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return "The file is no shared library";
  if (size < sizeof h) return "The file is damaged: it ends inside its header";
  const ElfW(Ehdr)& own = OwnHeader();
  if (h.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] || h.e_ident[EI_DATA] != own.e_ident[EI_DATA] ||
      h.e_machine != own.e_machine)
    return "The file is a shared library for another machine";
  if (h.e_type != ET_DYN) return "The file is no shared library (a program or an object file)";
  if (h.e_phentsize != sizeof(ElfW(Phdr)) || h.e_phnum == 0 ||
      !Inside(h.e_phoff, std::uint64_t{h.e_phnum} * h.e_phentsize, size))
    return "The file is damaged: its program headers lie outside it";
  if (h.e_shnum != 0 &&
      (h.e_shentsize != sizeof(ElfW(Shdr)) || !Inside(h.e_shoff, std::uint64_t{h.e_shnum} * h.e_shentsize, size)))
    return "The file is damaged: its section headers lie outside it";
  std::vector<ElfW(Phdr)> ph(h.e_phnum);
  in.seekg(static_cast<std::streamoff>(h.e_phoff));
  in.read(reinterpret_cast<char*>(ph.data()), static_cast<std::streamsize>(ph.size() * sizeof(ElfW(Phdr))));
  if (!in) return "The file cannot be read";
  bool dynamic = false;
  for (const ElfW(Phdr) & p : ph) {
    if (p.p_type == PT_DYNAMIC) dynamic = true;
    if ((p.p_type == PT_LOAD || p.p_type == PT_DYNAMIC) && !Inside(p.p_offset, p.p_filesz, size))
      return "The file is damaged: it is cut short";
  }
  if (!dynamic) return "The file is no shared library (it has no dynamic section)";
  return "";
}

}  // namespace vcl_internal
