// The graphics library as the game uses it: one 640x480 picture of pixel
// values 0-15, the background colour and the drawing state.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// PutImage modes.
inline constexpr uint16_t CopyPut = 0;
inline constexpr uint16_t XorPut = 1;
// Fill pattern the game uses.
inline constexpr uint16_t SolidFill = 1;

// Starts graphics: 640x480 in 16 colours when the host has a display.
// GraphResult is non-zero afterwards when it failed.
void InitGraph(int16_t& driver, int16_t& mode, const std::string& path);
int16_t GraphResult();
void CloseGraph();

void ClearDevice();
void SetColor(uint16_t c);
void SetBkColor(uint16_t c);
void SetFillStyle(uint16_t pattern, uint16_t c);
void SetTextStyle(uint16_t font, uint16_t direction, uint16_t size);
void SetWriteMode(int16_t mode);
void MoveTo(int16_t x, int16_t y);

void PutPixel(int16_t x, int16_t y, uint16_t c);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Circle(int16_t x, int16_t y, uint16_t r);
void FloodFill(int16_t x, int16_t y, uint16_t border);

// Texts are code page 852 bytes.
void OutTextXY(int16_t x, int16_t y, const std::string& s);
void OutText(const std::string& s);

uint16_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* block);
void PutImage(int16_t x, int16_t y, const void* block, uint16_t mode);

// Reading the state back (hosts and tests).
uint8_t GetPixel(int x, int y);  // 0 outside the screen
int16_t GetX();
int16_t GetY();

struct DrawingState {
  uint8_t color;
  uint8_t fill_pattern;
  uint8_t fill_color;
  uint8_t text_font;
  uint8_t text_direction;
  uint8_t text_size;
  uint8_t write_mode;
  int16_t x, y;  // current position
  uint8_t background;
};
const DrawingState& CurrentDrawingState();
bool GraphicsOpen();
// The picture, 640*480 pixel values row by row.
const uint8_t* Pixels();

}  // namespace pc
