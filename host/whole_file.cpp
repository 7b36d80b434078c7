#include "host/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/file.h"

namespace host {

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  const std::string part = path + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    const std::string why = pc::SystemErrorText(errno);
    pc::RemoveFile(part);
    throw std::runtime_error("cannot write " + path + ": " + why);
  }
  // Replacing the file there, on Windows too.
  if (const int error = pc::RenameReplacing(part, path)) {
    pc::RemoveFile(part);
    throw std::runtime_error("cannot write " + path + ": " + pc::FileErrorText(error));
  }
}

}  // namespace host
