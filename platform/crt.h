// The console library as the game uses it: the 80x25 text screen (drawn over
// the graphics in 8x16 cells while they are shown), the keyboard, the PC
// speaker and delays.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {
struct TextScreen;
}  // namespace host

namespace pc {

// False: console output goes through the BIOS character services, which draw
// each character into its 8x16 cell of the graphics picture.
extern bool DirectVideo;

void ClrScr();
void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void GotoXY(uint8_t x, uint8_t y);  // window coordinates, from 1
uint8_t WhereX();
uint8_t WhereY();
void TextColor(uint8_t c);
void TextBackground(uint8_t c);

// Standard output, shown on the console at the cursor. Texts are code page
// 852 bytes.
void Write(std::string_view s);
void WriteChar(uint8_t ch);
void WriteInt(long n);  // decimal, as many columns as it needs
void WriteLn();

// One character; an extended key gives 0 and then its scan code.
uint8_t ReadKey();
// A key, or a scan code still to be returned, is waiting.
bool KeyPressed();

void Sound(uint16_t hz);
void NoSound();
void Delay(uint16_t ms);

// Returns right after the end of the next vertical blank of the display.
void WaitVerticalBlank();

// Reading the state back (hosts and tests): the text screen as it stands,
// its cells and its cursor.
const host::TextScreen& CurrentTextScreen();

}  // namespace pc
