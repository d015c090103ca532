// The settings keys the bridge owns: what it records when the Java side reports the banner.
// Readers elsewhere use these names; the stored names are the persisted format and never change.
#pragma once

namespace setting {

// The banner's height in pixels, as the Java side reported it (the name is historical).
inline constexpr const char* kAdData = "adData";
// A banner height has arrived: mini-game scenes may be squeezed below it.
inline constexpr const char* kScaleY = "scaleY";

}  // namespace setting
