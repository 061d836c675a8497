// Errors of the dBASE file layer. Every fault names the file it was found in, so a caller
// can show "which table is broken and how" without knowing the file format.
#pragma once
#include <stdexcept>
#include <string>

namespace dbf {

class Error : public std::runtime_error {
public:
  Error(std::string file, std::string fault)
      : std::runtime_error(file + ": " + fault), FFile(std::move(file)), FFault(std::move(fault)) {}
  const std::string& File() const { return FFile; }
  const std::string& Fault() const { return FFault; }

private:
  std::string FFile, FFault;
};

// A value the field cannot hold (too wide, not representable in the table's code page).
// The file is fine; only this one write is refused.
class ValueError : public Error {
public:
  using Error::Error;
};

}  // namespace dbf
