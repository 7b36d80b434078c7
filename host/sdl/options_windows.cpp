// The data folder on Windows: the user's roaming application data, as the
// shell names it (%APPDATA%), with the names in UTF-16.
#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <stdexcept>

#include "host/sdl/options.h"
#include "platform/file.h"
#include "platform/utf8.h"

namespace host::sdl {
namespace {

std::wstring Wide(const std::string& utf8) {
  const std::u16string name = pc::ToUtf16(utf8);
  return std::wstring(name.begin(), name.end());
}

std::string Narrow(const std::wstring& wide) { return pc::FromUtf16(std::u16string(wide.begin(), wide.end())); }

std::string Reason() { return pc::SystemErrorText(static_cast<int>(GetLastError())); }

}  // namespace

std::string DataHome() {
  wchar_t* folder = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder);
  const std::wstring path = SUCCEEDED(found) && folder != nullptr ? folder : L"";
  CoTaskMemFree(folder);
  if (path.empty()) throw std::runtime_error("no folder to keep the game's data in (Windows names no %APPDATA%)");
  return Narrow(path) + "\\peltravonix";
}

std::string DataHomeHelp() { return "%APPDATA%\\peltravonix"; }

void EnterFolder(const std::string& path) {
  // Each folder below the drive (or the share) from the top down: made when
  // missing, left as it is when there.
  const std::wstring wide = Wide(path);
  const size_t root = std::filesystem::path(wide).root_path().native().size();
  for (size_t slash = wide.find_first_of(L"\\/", root);; slash = wide.find_first_of(L"\\/", slash + 1)) {
    const std::wstring folder = wide.substr(0, slash);
    if (folder.size() > root && !CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot make the folder " + Narrow(folder) + ": " + Reason());
    }
    if (slash == std::wstring::npos) break;
  }
  if (!SetCurrentDirectoryW(wide.c_str()))
    throw std::runtime_error("cannot enter the folder " + path + ": " + Reason());
}

}  // namespace host::sdl
