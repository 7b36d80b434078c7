// The graphics library: one 640x480 picture of pixel values 0-15, the
// background colour and the drawing state, plus the console's 8x16 cells
// painted over the picture.
#include "platform/graph.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/cp852.h"
#include "platform/fonts.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace pc {
namespace {

constexpr int kWidth = host::kScreenWidth;
constexpr int kHeight = host::kScreenHeight;

// What InitGraph reports: the VGA driver in its 640x480 16-colour mode, or
// "no graphics hardware detected".
constexpr int16_t kVgaDriver = 9;
constexpr int16_t kVgaHiMode = 2;
constexpr int16_t kNotDetected = -2;

// clang-format off
constexpr DrawingState kOpenedState = {
    .color = 15, .fill_pattern = SolidFill, .fill_color = 15,
    .text_font = 0, .text_direction = 0, .text_size = 1,
    .write_mode = 0, .x = 0, .y = 0, .background = 0,
};
// clang-format on

// An image block: this header, then width * height pixel values row by row.
struct ImageHeader {
  uint16_t width;
  uint16_t height;
};
constexpr long kMaxImageBytes = 0xFFFF;

struct Graph {
  uint8_t pixels[kWidth * kHeight];
  // What the drawing changed since the picture was last taken: the changes
  // counted, and the rectangle around them, edges included (empty while
  // right < left).
  uint64_t serial;
  int left, top, right, bottom;
  DrawingState state;
  bool open;
  int16_t result;
  std::vector<uint8_t> seen;  // flood fill: pixels already taken
};
Graph g;

bool OnScreen(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }
uint8_t& At(int x, int y) { return g.pixels[y * kWidth + x]; }

// The drawing changes the pixels from (x1, y1) to (x2, y2), corners
// included; the part off the screen is left out.
void Touch(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kWidth - 1);
  y2 = std::min(y2, kHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  ++g.serial;
  g.left = std::min(g.left, x1);
  g.top = std::min(g.top, y1);
  g.right = std::max(g.right, x2);
  g.bottom = std::max(g.bottom, y2);
}

void TouchAll() { Touch(0, 0, kWidth - 1, kHeight - 1); }

void SetPixel(int x, int y, uint8_t c) {
  if (!OnScreen(x, y)) return;
  At(x, y) = c;
  Touch(x, y, x, y);
}

// Line and Rectangle: both ends included, each pixel in the picture set to
// the current colour or, in write mode 1, exclusive-or'ed with it.
void DrawLine(int x1, int y1, int x2, int y2) {
  Touch(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  const uint8_t c = g.state.color;
  const bool xor_mode = g.state.write_mode == 1;
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    if (OnScreen(x, y)) {
      if (xor_mode) {
        At(x, y) ^= c;
      } else {
        At(x, y) = c;
      }
    }
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Text in the 8x8 font, each font pixel an n x n square; only the glyph's own
// pixels are drawn, the rest of its cell keeps what was there.
void DrawText(int x, int y, const std::string& s) {
  const int n = g.state.text_size;
  const uint8_t c = g.state.color;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(s[i])];
    const int left = x + static_cast<int>(i) * 8 * n;
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (!(glyph[row] & (0x80 >> col))) continue;
        for (int py = 0; py < n; ++py) {
          for (int px = 0; px < n; ++px) SetPixel(left + col * n + px, y + row * n + py, c);
        }
      }
    }
  }
}

// Scan-line fill of the 4-connected area around (x, y) that holds no pixel
// of the border colour. Taken pixels are remembered apart from their colour,
// so a fill colour already present inside the area doesn't stop the fill.
void Fill(int x, int y, uint8_t border, uint8_t fill) {
  if (!OnScreen(x, y) || At(x, y) == border) return;
  g.seen.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  const auto open = [border](int px, int py) {
    const auto i = static_cast<std::size_t>(py * kWidth + px);
    return !g.seen[i] && g.pixels[i] != border;
  };
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    const auto [sx, sy] = todo.back();
    todo.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    while (right < kWidth - 1 && open(right + 1, sy)) ++right;
    for (int px = left; px <= right; ++px) {
      g.seen[static_cast<std::size_t>(sy * kWidth + px)] = 1;
      At(px, sy) = fill;
    }
    Touch(left, sy, right, sy);
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= kHeight) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(px, ny);
        if (o && !in_run) todo.emplace_back(px, ny);
        in_run = o;
      }
    }
  }
}

struct Rect {
  int left, top, width, height;
  long bytes;
};

// The rectangle between two corners, in either order, and its block size.
Rect Between(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Rect r;
  r.left = x1 < x2 ? x1 : x2;
  r.top = y1 < y2 ? y1 : y2;
  r.width = std::abs(x2 - x1) + 1;
  r.height = std::abs(y2 - y1) + 1;
  r.bytes = static_cast<long>(sizeof(ImageHeader)) + static_cast<long>(r.width) * r.height;
  return r;
}

ImageHeader HeaderOf(const void* block) {
  ImageHeader h;
  std::memcpy(&h, block, sizeof h);
  return h;
}

}  // namespace

void InitGraph(int16_t& driver, int16_t& mode, const std::string& /*path*/) {
  // No driver file to load: the display is the host's.
  if (detail::CurrentHost().OpenDisplay()) {
    g.open = true;
    std::memset(g.pixels, 0, sizeof g.pixels);
    TouchAll();
    g.state = kOpenedState;
    g.result = 0;
    driver = kVgaDriver;
    mode = kVgaHiMode;
  } else {
    g.open = false;
    g.result = kNotDetected;
    driver = kNotDetected;
  }
  detail::Operation("InitGraph", "result", g.result);
}

int16_t GraphResult() {
  const int16_t r = g.result;
  g.result = 0;
  detail::Operation("GraphResult", "result", r);
  return r;
}

void CloseGraph() {
  detail::Operation("CloseGraph");
  if (!g.open) return;
  g.open = false;
  detail::CurrentHost().CloseDisplay();
  detail::TextModeSet();
}

void ClearDevice() {
  detail::Operation("ClearDevice");
  if (!g.open) return;
  std::memset(g.pixels, 0, sizeof g.pixels);
  TouchAll();
  g.state.x = 0;
  g.state.y = 0;
}

void SetColor(uint16_t c) {
  detail::Operation("SetColor", "c", c);
  if (g.open) g.state.color = c & 0x0F;
}

void SetBkColor(uint16_t c) {
  detail::Operation("SetBkColor", "c", c);
  if (g.open) g.state.background = c & 0x0F;
}

void SetFillStyle(uint16_t pattern, uint16_t c) {
  detail::Operation("SetFillStyle", "pattern", pattern, "c", c);
  if (!g.open) return;
  g.state.fill_pattern = static_cast<uint8_t>(pattern);
  g.state.fill_color = c & 0x0F;
}

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t size) {
  detail::Operation("SetTextStyle", "font", font, "direction", direction, "n", size);
  if (!g.open) return;
  g.state.text_font = static_cast<uint8_t>(font);
  g.state.text_direction = static_cast<uint8_t>(direction);
  g.state.text_size = static_cast<uint8_t>(size);
}

void SetWriteMode(int16_t mode) {
  detail::Operation("SetWriteMode", "mode", mode);
  if (g.open) g.state.write_mode = static_cast<uint8_t>(mode);
}

void MoveTo(int16_t x, int16_t y) {
  detail::Operation("MoveTo", "x", x, "y", y);
  if (!g.open) return;
  g.state.x = x;
  g.state.y = y;
}

void PutPixel(int16_t x, int16_t y, uint16_t c) {
  detail::Operation("PutPixel", "x", x, "y", y, "c", c);
  if (g.open) SetPixel(x, y, c & 0x0F);
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  detail::Operation("Line", "x1", x1, "y1", y1, "x2", x2, "y2", y2);
  if (g.open) DrawLine(x1, y1, x2, y2);
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  detail::Operation("Rectangle", "x1", x1, "y1", y1, "x2", x2, "y2", y2);
  if (!g.open) return;
  // The four sides in this order; in write mode 1 each corner is therefore
  // exclusive-or'ed twice.
  DrawLine(x1, y1, x2, y1);
  DrawLine(x2, y1, x2, y2);
  DrawLine(x2, y2, x1, y2);
  DrawLine(x1, y2, x1, y1);
}

void Circle(int16_t x, int16_t y, uint16_t r) {
  detail::Operation("Circle", "x", x, "y", y, "r", r);
  if (!g.open) return;
  // Midpoint circle: one octant stepped out, mirrored into the other seven,
  // giving an 8-connected outline.
  const uint8_t c = g.state.color;
  int dx = r, dy = 0;
  int err = 1 - dx;
  while (dx >= dy) {
    const std::pair<int, int> octants[] = {{dx, dy},   {dy, dx},   {-dy, dx}, {-dx, dy},
                                           {-dx, -dy}, {-dy, -dx}, {dy, -dx}, {dx, -dy}};
    for (const auto& [px, py] : octants) SetPixel(x + px, y + py, c);
    ++dy;
    if (err < 0) {
      err += 2 * dy + 1;
    } else {
      --dx;
      err += 2 * (dy - dx) + 1;
    }
  }
}

void FloodFill(int16_t x, int16_t y, uint16_t border) {
  detail::Operation("FloodFill", "x", x, "y", y, "c", border);
  if (!g.open) return;
  // Only the solid fill is drawn: it is the one fill style in use.
  Fill(x, y, border & 0x0F, g.state.fill_color);
}

void OutTextXY(int16_t x, int16_t y, const std::string& s) {
  detail::Operation("OutTextXY", "x", x, "y", y, "text", s);
  if (g.open) DrawText(x, y, s);
}

void OutText(const std::string& s) {
  detail::Operation("OutText", "text", s);
  if (!g.open) return;
  DrawText(g.state.x, g.state.y, s);
  // The position is a 16-bit coordinate and wraps as one.
  g.state.x = static_cast<int16_t>(g.state.x + 8 * g.state.text_size * static_cast<int>(s.size()));
}

uint16_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const Rect r = Between(x1, y1, x2, y2);
  // A block of 64 KB or more can't be described: 0, as the library gives.
  const uint16_t size = r.bytes > kMaxImageBytes ? 0 : static_cast<uint16_t>(r.bytes);
  detail::Operation("ImageSize", "x1", x1, "y1", y1, "x2", x2, "y2", y2, "result", size);
  return size;
}

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* block) {
  const Rect r = Between(x1, y1, x2, y2);
  detail::Operation("GetImage", "x1", x1, "y1", y1, "x2", x2, "y2", y2, "w", r.width, "h", r.height);
  // A rectangle too big for any block (ImageSize 0) is not captured.
  if (!g.open || block == nullptr || r.bytes > kMaxImageBytes) return;
  const ImageHeader h = {static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height)};
  auto* out = static_cast<uint8_t*>(block);
  std::memcpy(out, &h, sizeof h);
  out += sizeof h;
  for (int y = r.top; y < r.top + r.height; ++y) {
    for (int x = r.left; x < r.left + r.width; ++x) *out++ = OnScreen(x, y) ? At(x, y) : 0;
  }
}

void PutImage(int16_t x, int16_t y, const void* block, uint16_t mode) {
  if (block == nullptr) {
    detail::Operation("PutImage", "x", x, "y", y, "mode", mode);
    return;
  }
  const ImageHeader h = HeaderOf(block);
  detail::Operation("PutImage", "x", x, "y", y, "w", h.width, "h", h.height, "mode", mode);
  if (!g.open || (mode != CopyPut && mode != XorPut)) return;
  // A block crossing the right edge, or with its corner left of or above the
  // screen, is not drawn at all; one reaching below the last row is cut there.
  if (x < 0 || y < 0 || x + h.width - 1 >= kWidth || y >= kHeight) return;
  const int rows = y + h.height > kHeight ? kHeight - y : h.height;
  const uint8_t* src = static_cast<const uint8_t*>(block) + sizeof h;
  Touch(x, y, x + h.width - 1, y + rows - 1);
  for (int row = 0; row < rows; ++row) {
    uint8_t* dst = &At(x, y + row);
    const uint8_t* line = src + static_cast<std::size_t>(row) * h.width;
    if (mode == XorPut) {
      for (int i = 0; i < h.width; ++i) dst[i] ^= line[i];
    } else {
      std::memcpy(dst, line, h.width);
    }
  }
}

uint8_t GetPixel(int x, int y) { return OnScreen(x, y) ? At(x, y) : 0; }
int16_t GetX() { return g.state.x; }
int16_t GetY() { return g.state.y; }
const DrawingState& CurrentDrawingState() { return g.state; }
bool GraphicsOpen() { return g.open; }
const uint8_t* Pixels() { return g.pixels; }

namespace detail {

host::PictureChange TakePictureChange() {
  host::PictureChange change{g.serial, 0, 0, 0, 0};
  if (g.right >= g.left) change = {g.serial, g.left, g.top, g.right - g.left + 1, g.bottom - g.top + 1};
  g.left = kWidth;
  g.top = kHeight;
  g.right = -1;
  g.bottom = -1;
  return change;
}

void ResetGraph() {
  std::memset(g.pixels, 0, sizeof g.pixels);
  g.serial = 0;
  TakePictureChange();
  TouchAll();
  g.state = kOpenedState;
  g.open = false;
  g.result = 0;
}

void PaintCell(int col, int row, uint8_t ch, uint8_t color) {
  if (!g.open || col < 0 || col >= kWidth / 8 || row < 0 || row >= kHeight / 16) return;
  const uint8_t* glyph = kFont8x16[ch];
  // Each glyph row's eight bits spread into eight bytes of 0xFF or 0, the
  // leftmost pixel first; the status row is written at every aiming step.
  static const std::array<uint64_t, 256> spread = [] {
    std::array<uint64_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
      uint8_t bytes[8];
      for (int k = 0; k < 8; ++k) bytes[k] = (bits & (0x80 >> k)) ? 0xFF : 0;
      std::memcpy(&table[static_cast<size_t>(bits)], bytes, 8);
    }
    return table;
  }();
  const uint64_t c = (color & 0x0F) * 0x0101010101010101ULL;
  Touch(col * 8, row * 16, col * 8 + 7, row * 16 + 15);
  for (int r = 0; r < 16; ++r) {
    const uint64_t line = spread[glyph[r]] & c;
    std::memcpy(&At(col * 8, row * 16 + r), &line, 8);
  }
}

void ScrollPicture(int top_row, int bottom_row, int left_col, int right_col) {
  if (!g.open) return;
  if (top_row < 0) top_row = 0;
  if (left_col < 0) left_col = 0;
  if (bottom_row > kHeight / 16 - 1) bottom_row = kHeight / 16 - 1;
  if (right_col > kWidth / 8 - 1) right_col = kWidth / 8 - 1;
  if (top_row > bottom_row || left_col > right_col) return;
  const int left = left_col * 8;
  const auto width = static_cast<std::size_t>(right_col - left_col + 1) * 8;
  Touch(left, top_row * 16, left + static_cast<int>(width) - 1, bottom_row * 16 + 15);
  for (int y = top_row * 16; y < bottom_row * 16; ++y) std::memcpy(&At(left, y), &At(left, y + 16), width);
  for (int y = bottom_row * 16; y < bottom_row * 16 + 16; ++y) std::memset(&At(left, y), 0, width);
}

}  // namespace detail
}  // namespace pc
