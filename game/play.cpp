// One game: the difficulty, up to 20 rounds of at most two exchanges, the
// computer's random aim, and the three screens that end a round.
#include "game/play.h"

#include <string>

#include "game/combat/aiming.h"
#include "game/combat/ballistics.h"
#include "game/combat/flight.h"
#include "game/common/globals.h"
#include "game/common/report.h"
#include "game/main.h"
#include "game/scores/scores.h"
#include "game/screens/battlefield.h"
#include "game/sounds/sounds.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"

using namespace pc;

namespace {

const std::string kChooseLevel = ToCp852("Wybierz poziom trudności");
const std::string kEasy = ToCp852("ł(A)twy");
const std::string kMedium = ToCp852("ś(R)edni");
const std::string kHard = ToCp852("(T)rudny");
const std::string kLost = ToCp852("Przegrana :(");
const std::string kRoundNo = ToCp852("tura nr. ");
const std::string kScoredThisGame = ToCp852("Zdobyłeś w tej grze ");
const std::string kPoints = ToCp852(" punktów");
const std::string kNextRound = ToCp852("(N)astępna tura");
const std::string kEndGame = ToCp852("(K)oniec gry");
const std::string kToDos = ToCp852("(W)yjdz do DOSU");
const std::string kGameOver = ToCp852("KONIEC GRY!!!");
const std::string kScoredInGame = ToCp852("Zdobyłeś w grze ");
const std::string kMenu = ToCp852("(M)enu");
const std::string kQuit = ToCp852("(K)oniec");

// The decimal text of RoundNo, formed at the end of every round.
std::string RoundText;

// One text of a screen: the 8x8 font scaled `size` times, its first glyph's
// top-left corner at (x, y), in the current drawing colour.
void Text(int16_t x, int16_t y, uint16_t size, const std::string& s) {
  SetTextStyle(0, 0, size);
  OutTextXY(x, y, s);
}

// Reads keys until one of the lower-case letters in `keys`; every other key,
// upper-case letters included, is ignored.
void ReadChoice(const char* keys) {
  LastKey = 0;
  for (;;) {
    LastKey = ReadKey();
    for (const char* k = keys; *k != '\0'; ++k)
      if (LastKey == static_cast<uint8_t>(*k)) return;
  }
}

void EndOfRound() {
  SetColor(15);
  ClearDevice();
  ScoreText = Str(Score);
  RoundText = Str(RoundNo);
  SetTextStyle(0, 0, 2);
  SetBkColor(4);
  if (PlayerHit)
    LossScreen();
  else if (RoundNo < 20)
    RoundEndScreen();
  else
    GameEndScreen();
}

void Round() {
  LeaveGame = 0;
  SceneKind = static_cast<int16_t>(Random(2) + 1);
  RoundNo = static_cast<int16_t>(RoundNo + 1);
  ClearDevice();
  SetColor(15);
  ExchangeNo = 0;
  PlaceCannons();
  do {
    Exchange();
  } while (ExchangeNo < 2 && !PlayerHit);
  EndOfRound();
}

}  // namespace

void Exchange() {
  SetColor(15);
  Power = 500;
  Angle = 40;
  LeaveGame = 0;
  PlayerHit = 0;
  ExchangeNo = static_cast<int16_t>(ExchangeNo + 1);
  DrawBattlefield();
  PlayerAim();
  ComputeAimTrig();
  Beep(900);
  FirePlayerShell();
  if (!EnemyHit) {
    ChooseEnemyAim();
    AnimateEnemyAim();
    ComputeAimTrig();
  }
  // Sounds also when the computer's cannon is gone and fires nothing.
  Beep(900);
  FireEnemyShell();
  // Exactly one character: an extended key leaves its scan code for the
  // next read.
  LastKey = ReadKey();
  Beep(600);
}

void PlayGame() {
  Score = 0;
  RoundNo = 0;
  ChooseDifficulty();
  do {
    Round();
  } while (!LeaveGame && !PlayerHit);
  // A lost game stores nothing.
  if (PlayerHit) return;
  AppendScore();
  ShowHighScores();
}

void ChooseDifficulty() {
  // No colours: white on red, as the menu left them.
  ClearDevice();
  Text(42, 10, 3, kChooseLevel);
  Text(220, 180, 2, kEasy);
  Text(220, 200, 2, kMedium);
  Text(220, 220, 2, kHard);
  ReadChoice("art");
  Difficulty = LastKey == 'a' ? 1 : LastKey == 'r' ? 2 : 3;
  Beep(static_cast<uint16_t>(400 * Difficulty));
}

void PlaceCannons() {
  PlayerX = static_cast<int16_t>(Random(170) + 1);
  EnemyX = static_cast<int16_t>(Random(170) + 350);
  Wind = static_cast<int16_t>(static_cast<int16_t>(Random(400)) - 200);
}

void ChooseEnemyAim() {
  // The angle is drawn before the power; wind and positions play no part.
  switch (Difficulty) {
    case 1:
      Angle = static_cast<int16_t>(Random(91));
      Power = static_cast<int16_t>(Random(1000) + 1);
      break;
    case 2:
      Angle = static_cast<int16_t>(Random(52));
      Power = static_cast<int16_t>(Random(1000) + 1);
      break;
    case 3:
      Angle = static_cast<int16_t>(Random(20) + 7);
      Power = static_cast<int16_t>(Random(690) + 300);
      break;
    default: ReportError(1, 2);
  }
}

void LossScreen() {
  Text(213, 240, 2, kLost);
  LossTune();
  Delay(200);
  // No key is awaited: the menu takes whatever was typed meanwhile.
  Score = 0;
  LeaveGame = 1;
}

void RoundEndScreen() {
  Text(213, 20, 3, kRoundNo + RoundText);
  Text(71, 110, 2, kScoredThisGame + ScoreText + kPoints);
  Text(220, 180, 2, kNextRound);
  Text(220, 200, 2, kEndGame);
  Text(220, 220, 2, kToDos);
  ReadChoice("nkw");
  if (LastKey == 'w') QuitToDos();
  LeaveGame = LastKey == 'k';
  Beep(600);
}

void GameEndScreen() {
  Text(163, 43, 3, kGameOver);
  GameOverFanfare();
  Text(71, 110, 2, kScoredInGame + ScoreText + kPoints);
  Text(220, 200, 2, kMenu);
  Text(220, 224, 2, kQuit);
  ReadChoice("mk");
  if (LastKey == 'k') QuitToDos();
  LeaveGame = 1;
}
