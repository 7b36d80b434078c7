// The score file "wyniki.ini" and the table of best scores.
#pragma once

#include <cstdint>
#include <string_view>

void AppendScore();
void ShowHighScores();

// The value a line of the score file counts: leading blanks, an optional
// sign, then decimal digits or "$" and hexadecimal digits up to the end of the
// text, formed in 32 bits, of which the low 16 are taken as a signed number.
// Anything else counts 0.
int16_t ScoreTextValue(std::string_view text);
