// The data folder on POSIX systems: the XDG base directory's, made owner-only.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/sdl/options.h"

namespace host::sdl {
namespace {

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

std::string DataHome() { return DataHomePath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

std::string DataHomeHelp() { return "$XDG_DATA_HOME/peltravonix\n                 (~/.local/share/peltravonix)"; }

std::string DataHomePath(const char* xdg_data_home, const char* home) {
  if (Absolute(xdg_data_home)) return std::string(xdg_data_home) + "/peltravonix";
  std::string home_folder;
  if (Absolute(home)) {
    home_folder = home;
  } else if (const passwd* account = getpwuid(getuid()); account != nullptr && Absolute(account->pw_dir)) {
    home_folder = account->pw_dir;
  } else {
    throw std::runtime_error("no home folder to keep the game's data in (HOME is not set)");
  }
  return home_folder + "/.local/share/peltravonix";
}

void EnterFolder(const std::string& path) {
  // Each folder from the top down: made when missing, left as it is when there.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (!folder.empty() && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      throw std::runtime_error("cannot make the folder " + folder + ": " + Reason(errno));
    }
    if (slash == std::string::npos) break;
  }
  if (chdir(path.c_str()) != 0) throw std::runtime_error("cannot enter the folder " + path + ": " + Reason(errno));
}

}  // namespace host::sdl
