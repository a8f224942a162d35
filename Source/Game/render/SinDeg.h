// The sine of an angle in degrees from a ten-degree table with a linear correction, the form the
// drawing rotations and the tweens use (cosine a is SinDeg(90 - a)).
#pragma once

// Within about 2e-4 of the true sine; 0 for an angle that is not a finite number.
float SinDeg(float degrees);
