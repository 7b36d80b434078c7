// The game's global state, shared by every subsystem.
//
// Integers are signed 16-bit, flags are bytes holding 0 or 1, reals are
// doubles, as the game has always had them. The run-time start clears every
// one of them (ResetGlobals).
#pragma once

#include <cstdint>
#include <string>

#include "platform/textfile.h"

// Game state.
extern int16_t PlayerX, EnemyX;  // left edges of the cannons
extern int16_t Wind;             // -200..199, positive blows to larger x
extern int16_t Angle, Power;     // aim of the side about to fire
extern int16_t EnemyShownAngle, EnemyShownPower;
extern int16_t Score, RoundNo, ExchangeNo, Difficulty, SceneKind;
extern uint8_t LastKey;
extern uint8_t QuitRequested, LeaveGame, EnemyHit, PlayerHit, ShellDone;
extern int16_t Counter, TableRow;  // scratch words shared by several screens

// Flight values.
extern double ShellX, ShellY, FlightTime, RiseSpeed, DriftSpeed, SinAngle, CosAngle;
extern int16_t ShellPixelX, ShellPixelY;

// Sprite blocks and the size of the block last reserved or freed.
extern void* PlayerCannonImage;
extern void* EnemyCannonImage;
extern void* ShellImage;
extern void* BlastImage;
extern uint16_t ImageBytes;

// Graphics start.
extern int16_t GraphDriver, GraphMode;

// Scores. The two tables are indexed from 1 to 100; entry 0 is not used.
extern std::string ScoreText;
extern pc::TextFile ScoreFile;
extern std::string ScoreLines[101];
extern int16_t ScoreValues[101];

// Every global back to zero (empty texts, no file).
void ResetGlobals();
