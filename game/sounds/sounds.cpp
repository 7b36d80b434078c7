// Every sound of the game on the PC speaker. A tone runs on into the next
// one without a gap; only NoSound silences the speaker.
#include "game/sounds/sounds.h"

#include "platform/crt.h"
#include "platform/system.h"

using namespace pc;

namespace {

void Tone(uint16_t Frequency, uint16_t Ms) {
  Sound(Frequency);
  Delay(Ms);
}

}  // namespace

// The only place the random generator is seeded.
void SoundsStartup() { Randomize(); }

// A frequency of 18 Hz or less leaves the speaker off, yet the 20 ms pass.
void Beep(uint16_t Frequency) {
  Tone(Frequency, 20);
  NoSound();
}

void GameOverFanfare() {
  for (uint16_t i = 60; i <= 80; ++i) Tone(10 * i, i / 3);
  NoSound();
  Delay(30);
  for (uint16_t i = 50; i <= 60; ++i) Tone(10 * i, i);
  NoSound();
  Delay(10);
  Tone(800, 50);
  NoSound();
}

// The sweep's first step holds the third note's 780 Hz for 10 ms more.
void TitleTune() {
  Tone(800, 100);
  Tone(700, 90);
  Tone(780, 40);
  for (uint16_t i = 78; i >= 10; --i) Tone(10 * i, 10);
  NoSound();
}

void ExitTune() {
  Tone(500, 100);
  Tone(300, 100);
  Tone(100, 100);
  NoSound();
}

// Two draws from the shared generator, the pitch before the length.
void BlastSound() {
  uint16_t Frequency = Random(100) + 100;
  uint16_t Ms = Random(20) + 70;
  Tone(Frequency, Ms);
  NoSound();
}

// The first two tones share 900 Hz; only an instant's silence parts them.
void HitSound() {
  Tone(900, 70);
  NoSound();
  Tone(900, 50);
  NoSound();
  Tone(800, 68);
  NoSound();
  Tone(740, 20);
  NoSound();
}

void LossTune() {
  for (uint16_t i = 30; i >= 20; --i) Tone(10 * i, 3 * i);
  NoSound();
}
