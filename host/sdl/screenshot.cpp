#include "host/sdl/screenshot.h"

#include <ctime>
#include <filesystem>

#include "platform/file.h"

namespace host::sdl {
namespace {

// Names tried in one second before giving up.
constexpr int kNamesTried = 100;

std::string StampName(long long stamp) {
  const auto t = static_cast<std::time_t>(stamp);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char name[40];
  std::strftime(name, sizeof name, "peltravonix-%Y%m%d-%H%M%S", &local);
  return name;
}

std::string Shown(const std::string& name) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return name;
  const std::u8string path = (folder / name).u8string();  // UTF-8 on every system
  return std::string(path.begin(), path.end());
}

}  // namespace

std::string SaveScreenshot(std::string_view png, long long stamp) {
  const std::string base = StampName(stamp);
  for (int n = 1; n <= kNamesTried; ++n) {
    std::string name = base;
    if (n > 1) name += '-' + std::to_string(n);
    name += ".png";
    pc::SystemFile file;
    int error = file.CreateNew(name);
    if (error == pc::kFileExists) continue;
    const bool made = error == 0;
    if (made) error = file.WriteAt(0, png.data(), png.size());
    const int closed = file.Close();
    if (error == 0) error = closed;
    if (error == 0) return "screenshot saved in " + Shown(name);
    if (made) pc::RemoveFile(name);
    return "cannot save the screenshot " + Shown(name) + ": " + pc::FileErrorText(error);
  }
  return "cannot save the screenshot " + Shown(base + ".png") + ": every name for this second is taken";
}

}  // namespace host::sdl
