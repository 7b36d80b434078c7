// A file written whole: the bytes go to a temporary file beside it, which is
// put in its place only when every byte is written, so the file appears
// complete or not at all (a full disk, a size limit or a failed write leave
// the old file as it was).
#pragma once

#include <string>
#include <string_view>

namespace host {

// Throws std::runtime_error "cannot write PATH: why" when it fails.
void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace host
