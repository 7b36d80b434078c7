#include "host/sdl/settings.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "host/sdl/options.h"
#include "host/whole_file.h"
#include "platform/file.h"

namespace host::sdl {
namespace {

// A settings file is a few lines; anything larger is not one.
constexpr int64_t kLargest = 4096;

// The value of a line "volume=N"; false when it is not one of the volumes.
bool VolumeValue(std::string_view value, int& percent) {
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  percent = std::stoi(std::string(value));
  return percent <= Volume::kLoudest && percent % Volume::kStep == 0;
}

// The settings of the text; empty, or what is wrong with it.
std::string Parse(std::string_view text, Volume& volume) {
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (key == "volume") {
      if (!VolumeValue(value, volume.percent)) return where + "the volume is not 0 to 200 in steps of 10";
    } else if (key == "mute") {
      if (value != "yes" && value != "no") return where + "mute is neither yes nor no";
      volume.muted = value == "yes";
    } else {
      return where + "not a setting of the game's";
    }
  }
  return {};
}

}  // namespace

std::string SettingsPath() { return DataHome() + "/settings.ini"; }

Volume ReadSettings(const std::string& path, std::string& complaint) {
  complaint.clear();
  pc::SystemFile file;
  int error = file.OpenExisting(path, false);
  if (error == pc::kFileNotFound) return {};
  int64_t size = 0;
  if (error == 0) error = file.Size(size);
  std::string text;
  if (error == 0 && size <= kLargest) {
    text.resize(static_cast<size_t>(size));
    size_t got = 0;
    error = file.ReadAt(0, text.data(), text.size(), got);
    text.resize(got);
  }
  std::string why;
  Volume volume;
  if (error != 0) {
    why = pc::FileErrorText(error);
  } else if (size > kLargest) {
    why = "larger than a settings file (" + std::to_string(size) + " bytes)";
  } else {
    why = Parse(text, volume);
  }
  if (why.empty()) return volume;
  complaint = path + ": " + why + "; the volume is the game's own";
  return {};
}

std::string SettingsText(const Volume& volume) {
  return "# PELTRAVONIX: the desktop game's own settings\nvolume=" + std::to_string(volume.percent) +
         "\nmute=" + (volume.muted ? "yes" : "no") + "\n";
}

std::string WriteSettings(const std::string& path, const Volume& volume) {
  // The names are UTF-8 on every system.
  const std::filesystem::path folder = std::filesystem::path(std::u8string(path.begin(), path.end())).parent_path();
  std::error_code error;
  if (std::filesystem::create_directories(folder, error)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  }
  if (error) {
    const std::u8string name = folder.u8string();
    return "cannot make the folder " + std::string(name.begin(), name.end()) + ": " + error.message();
  }
  try {
    WriteWholeFile(path, SettingsText(volume));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

}  // namespace host::sdl
