// The battlefield drawn afresh for every exchange.
#pragma once

void DrawSky();
void DrawBattlefield();
