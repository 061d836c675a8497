// Internal to the framework library: whether a file can be handed to the dynamic loader as a
// package. The loader maps a library's segments without checking that the file holds them, so
// a library cut short would fault on first touch; a package is checked before it is opened.
#pragma once
#include <string>

namespace vcl_internal {
// "" when Path is a whole shared library of this machine, else why not (one sentence).
std::string SharedLibraryFault(const std::string& Path);
}  // namespace vcl_internal
