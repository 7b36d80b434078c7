// The flight of a shell, its bursts and hits.
#pragma once

void FirePlayerShell();
void FireEnemyShell();
