// What the tests share for files: a folder of one's own, and whole files
// read and written as bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

// A new empty folder in the system's temporary folder, removed with all it
// holds when it goes.
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    std::mt19937_64 pick(seed());
    do {
      path_ = std::filesystem::temp_directory_path() / ("peltravonix-test-" + std::to_string(pick() % 1000000000));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The names of what the folder holds, in no particular order.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// A TempDir that is the current directory while it lasts: the game keeps its
// score file in the current directory.
class TempWorkDir : public TempDir {
 public:
  TempWorkDir() : before_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~TempWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(before_, ignored);
  }

 private:
  std::filesystem::path before_;
};

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Makes the file hold exactly `bytes`.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace test_support
