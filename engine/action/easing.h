// Easing curves: pure functions of the progress t in [0, 1]; each gives 0 at t = 0 and 1 at
// t = 1. Elastic and back curves leave [0, 1] in between on purpose.
#pragma once

namespace mt::easing {

float exponentialInOut(float t);
// `period` shapes the oscillation (0.3 by default).
float elasticInOut(float t, float period = 0.3f);
float bounceOut(float t);
float bounceIn(float t);
float bounceInOut(float t);
// Overshoots by the classic amount (k = 1.70158) before settling.
float backOut(float t);

}  // namespace mt::easing
