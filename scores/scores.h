// The score file "wyniki.ini" and the table of best scores.
#pragma once

void AppendScore();
void ShowHighScores();
