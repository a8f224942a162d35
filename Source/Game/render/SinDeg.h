// The sine of an angle in degrees from a ten-degree table with a linear correction, the form the
// drawing rotations and the tweens use (cosine a is SinDeg(90 - a)).
#pragma once

// Within about 3e-3 of the true sine (the correction takes the cosine of whole degrees); 0 for
// an angle that is not a finite number.
float SinDeg(float degrees);
