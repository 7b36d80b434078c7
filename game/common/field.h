// The battlefield's rows, which the scene, the barrels, the ballistics and
// the flights share. The cannons stand just above the ground line: their
// sprites' top row is where both barrels turn and both shells start.
#pragma once

#include <cstdint>

// The top row of both cannon sprites (they cover rows 464 to 473), the row of
// both barrels' pivots, and the launch height of both shells.
inline constexpr int16_t kCannonRow = 464;
// The rows of both hit boxes, both included: a shell whose rounded position
// lies between them, in the columns of the other side's box, hits its cannon.
inline constexpr int16_t kHitTopRow = 465;
inline constexpr int16_t kHitBottomRow = 474;
// A shell whose rounded y lies below this row bursts in the ground.
inline constexpr int16_t kGroundBurstRow = 470;
// The ground line. The stars lie above it; the rows below it show the sky.
inline constexpr int16_t kGroundRow = 475;
