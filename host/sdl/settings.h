// The player's own settings of the desktop game: the volume, kept between
// runs in a small file in the game's data folder, settings.ini beside the
// score file of --data-home ($XDG_DATA_HOME/peltravonix, or
// ~/.local/share/peltravonix; on Windows %APPDATA%\peltravonix), wherever
// the game is started from:
//
//   # PELTRAVONIX: the desktop game's own settings
//   volume=100
//   mute=no
//
// The volume is a share of the game's own level in per cent, 0 to 200 in
// steps of 10 (F9 quieter, F10 louder); mute (F7) silences it and gives it
// back. A file that is missing, damaged or not a settings file at all is
// read as the defaults, today's level; the file is written whole, beside
// and renamed.
#pragma once

#include <algorithm>
#include <string>

namespace host::sdl {

struct Volume {
  static constexpr int kStep = 10, kLoudest = 200, kUsual = 100;
  int percent = kUsual;
  bool muted = false;

  // The share of the game's level that is heard, in per cent.
  int Heard() const { return muted ? 0 : percent; }
  void Quieter() { percent = std::max(0, percent - kStep); }
  void Louder() { percent = std::min(kLoudest, percent + kStep); }
};

// Where the settings are kept (UTF-8); throws std::runtime_error (saying
// why) when the system names no data folder.
std::string SettingsPath();

// The settings in the file at `path`: the defaults when there is none; when
// it can't be read or is no settings file, the defaults and `complaint` set
// to why (a line for standard error).
Volume ReadSettings(const std::string& path, std::string& complaint);
// The file's text.
std::string SettingsText(const Volume& volume);
// Writes the file whole, making its folder (readable only by its owner)
// when missing; empty, or why it could not.
std::string WriteSettings(const std::string& path, const Volume& volume);

}  // namespace host::sdl
