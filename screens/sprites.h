// The four sprites: painted once, captured into image blocks, freed on the way out.
#pragma once

void BuildSprites();
void ReleaseGraphics();
void PaintPlayerCannon();
void PaintEnemyCannon();
void PaintShell();
void PaintBlast();
