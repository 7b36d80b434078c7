// Makes the game's icon from its own sprites: the sprites are built by the
// game's code and put on the emulated screen with exclusive-or, as the title
// screen puts them, and the picture is read back in the display's colours.
//
//   peltravonix-icon DIR   writes DIR/SIZE.png for each icon size and
//                          DIR/window_icon.cpp, the window's icon
//
// The icons are drawn at 16, 24 and 32 pixels and enlarged by whole
// multiples (48, 64, 128, 256), so every sprite pixel stays a crisp square.
// The PNG files are written uncompressed (stored deflate blocks), which keeps
// the tool free of any image library.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/common/globals.h"
#include "game/screens/sprites.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/palette.h"

namespace {

// The title screen's sky (light blue) behind the sprites.
constexpr uint8_t kSky = 9;

// A host with a display and nothing else: the sprites are only drawn.
class DrawingHost : public host::Host {
 public:
  uint32_t ClockSeed() override { return 0; }
  double NowMs() override { return 0; }
  bool OpenDisplay() override { return true; }
  void CloseDisplay() override {}
  void ShowPicture(const uint8_t*, uint8_t, const host::PictureChange&) override {}
  void ShowText(const host::TextScreen&) override {}
  void SleepUntilMs(double) override {}
  void WaitVerticalBlank() override {}
  void PollKeys() override {}
  void WaitForKeys() override {}
  void Speaker(double, double) override {}
  void End(const host::TextScreen&, const std::string&) override {}
};

struct Put {
  void** image;
  int16_t x, y;
};

// A square icon of `size` pixels, each a palette index.
struct Icon {
  int size = 0;
  std::vector<uint8_t> pixels;
};

// The two cannons facing each other under the blast; at 24 pixels they
// overlap as they do when they cross on the title screen; at 16 only the
// player's cannon fits, with a shell above it.
Icon Draw(int size, const std::vector<Put>& puts) {
  pc::ClearDevice();
  for (const Put& put : puts) pc::PutImage(put.x, put.y, *put.image, pc::XorPut);
  Icon icon;
  icon.size = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t value = pc::GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
      icon.pixels.push_back(value == 0 ? kSky : value);
    }
  }
  return icon;
}

Icon Enlarged(const Icon& icon, int k) {
  Icon big;
  big.size = icon.size * k;
  for (int y = 0; y < big.size; ++y) {
    for (int x = 0; x < big.size; ++x)
      big.pixels.push_back(icon.pixels[static_cast<size_t>((y / k) * icon.size + x / k)]);
  }
  return big;
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

void PutBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& png, const std::string& type, const std::string& data) {
  PutBigEndian(png, static_cast<uint32_t>(data.size()));
  png += type + data;
  PutBigEndian(png, Crc32(type + data));
}

// An 8-bit palette PNG of the 16 colours; its image data is a zlib stream of
// stored blocks.
std::string Png(const Icon& icon) {
  std::string raw;
  for (int y = 0; y < icon.size; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(&icon.pixels[static_cast<size_t>(y * icon.size)]),
               static_cast<size_t>(icon.size));
  }
  std::string z = "\x78\x01";
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z += static_cast<char>(at + n == raw.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(at, n);
  }
  uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(z, b << 16 | a);

  std::string header;
  PutBigEndian(header, static_cast<uint32_t>(icon.size));
  PutBigEndian(header, static_cast<uint32_t>(icon.size));
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, no interlace
  std::string palette;
  for (const uint32_t rgb : pc::kPalette) {
    for (int shift = 16; shift >= 0; shift -= 8) palette += static_cast<char>((rgb >> shift) & 0xFF);
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", palette);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  return png;
}

// The window's icon as 0xAARRGGBB values for the desktop host.
std::string WindowIconSource(const Icon& icon) {
  std::string out =
      "// Generated by peltravonix-icon from the game's sprites.\n"
      "#include \"host/sdl/window_icon.h\"\n\n"
      "namespace host::sdl {\n\n"
      "const int kWindowIconSize = " +
      std::to_string(icon.size) +
      ";\n"
      "const uint32_t kWindowIcon[] = {\n";
  for (size_t i = 0; i < icon.pixels.size(); ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X,", 0xFF000000U | pc::kPalette[icon.pixels[i]]);
    out += (i % 8 == 0 ? "  " : " ") + std::string(word) + (i % 8 == 7 ? "\n" : "");
  }
  return out + "};\n\n}  // namespace host::sdl\n";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path + ".part", std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out || std::rename((path + ".part").c_str(), path.c_str()) != 0) {
    std::remove((path + ".part").c_str());
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: peltravonix-icon DIR\n";
    return 64;
  }
  const std::string dir = argv[1];
  DrawingHost host;
  pc::Boot(host);
  int16_t driver = 0, mode = 0;
  pc::InitGraph(driver, mode, "");
  BuildSprites();
  const Icon small = Draw(16, {{&ShellImage, 8, 0}, {&PlayerCannonImage, 0, 6}});
  const Icon middle = Draw(24, {{&BlastImage, 7, 1}, {&PlayerCannonImage, 0, 13}, {&EnemyCannonImage, 9, 13}});
  const Icon large = Draw(32, {{&BlastImage, 11, 7}, {&PlayerCannonImage, 0, 20}, {&EnemyCannonImage, 17, 20}});
  const std::vector<std::pair<const Icon*, int>> sizes = {{&small, 1}, {&middle, 1}, {&large, 1}, {&middle, 2},
                                                          {&large, 2}, {&large, 4},  {&large, 8}};
  try {
    for (const auto& [icon, k] : sizes) {
      WriteFile(dir + "/" + std::to_string(icon->size * k) + ".png", Png(Enlarged(*icon, k)));
    }
    WriteFile(dir + "/window_icon.cpp", WindowIconSource(Enlarged(large, 2)));
  } catch (const std::exception& e) {
    std::cerr << "peltravonix-icon: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
