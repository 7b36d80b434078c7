/*
 * Holds the storage through which the subsystems pass state to one another, and returns it to its
 * starting values. RunProgram does this before the main block, so a second run in the same process
 * starts like the first.
 */
#include "game/common/globals.h"

int16_t PlayerX, EnemyX;
int16_t Wind;
int16_t Angle, Power;
int16_t EnemyShownAngle, EnemyShownPower;
int16_t Score, RoundNo, ExchangeNo, Difficulty, SceneKind;
uint8_t LastKey;
uint8_t QuitRequested, LeaveGame, EnemyHit, PlayerHit, ShellDone;
int16_t Counter, TableRow;

double ShellX, ShellY, FlightTime, RiseSpeed, DriftSpeed, SinAngle, CosAngle;
int16_t ShellPixelX, ShellPixelY;

void* PlayerCannonImage;
void* EnemyCannonImage;
void* ShellImage;
void* BlastImage;
uint16_t ImageBytes;

int16_t GraphDriver, GraphMode;

std::string ScoreText;
pc::TextFile ScoreFile;
std::string ScoreLines[101];
int16_t ScoreValues[101];

void ResetGlobals() {
  PlayerX = EnemyX = 0;
  Wind = 0;
  Angle = Power = 0;
  EnemyShownAngle = EnemyShownPower = 0;
  Score = RoundNo = ExchangeNo = Difficulty = SceneKind = 0;
  LastKey = 0;
  QuitRequested = LeaveGame = EnemyHit = PlayerHit = ShellDone = 0;
  Counter = TableRow = 0;
  ShellX = ShellY = FlightTime = RiseSpeed = DriftSpeed = SinAngle = CosAngle = 0.0;
  ShellPixelX = ShellPixelY = 0;
  // Drops the pointers without freeing their blocks, so this must run before BuildSprites reserves
  // them.
  PlayerCannonImage = EnemyCannonImage = ShellImage = BlastImage = nullptr;
  ImageBytes = 0;
  GraphDriver = GraphMode = 0;
  ScoreText.clear();
  ScoreFile = pc::TextFile();
  // ShowHighScores keeps old entries past the file's end; cleared ones count 0 in the first table.
  for (auto& line : ScoreLines) line.clear();
  for (auto& value : ScoreValues) value = 0;
}
