// The easing functions of layout animations: each maps the progress of a track (0 to 1) to the
// share of its change applied at that point. They are exact formulas in single precision, with
// the single-precision values of pi and its multiples, so that every animation moves the same on
// every machine.
#pragma once

namespace engLayoutEasing
{
// A track's easing; the functions below are registered under their names in this order.
using Function = float (*)(float x);

float Linear(float x);
float SineIn(float x);
float SineOut(float x);
float SineInOut(float x);
float BounceIn(float x);
float BounceOut(float x);
float BounceInOut(float x);
float CubicIn(float x);
float CubicOut(float x);
float CubicInOut(float x);
float ElasticIn(float x);
float ElasticOut(float x);
float ElasticInOut(float x);

struct Named
{
    const char* name;
    Function function;
};

// The standard easings with the names animation files give them, in registration order.
inline constexpr Named kStandard[] = {
    {"Linear", Linear},
    {"SineIn", SineIn},
    {"SineOut", SineOut},
    {"SineInOut", SineInOut},
    {"BounceIn", BounceIn},
    {"BounceOut", BounceOut},
    {"BounceInOut", BounceInOut},
    {"CUBICIN", CubicIn},
    {"CUBICOUT", CubicOut},
    {"CUBICINOUT", CubicInOut},
    {"ELASTICIN", ElasticIn},
    {"ELASTICOUT", ElasticOut},
    {"ELASTICINOUT", ElasticInOut},
};
} // namespace engLayoutEasing
