// The four sprites: painted once and captured into image blocks (freed by
// ReleaseGraphics on the way out).
#pragma once

void BuildSprites();
void PaintPlayerCannon();
void PaintEnemyCannon();
void PaintShell();
void PaintBlast();
