// The registry of every file the game loads: assets/manifest.txt, built into the program so that
// a pack can be checked wherever it lies (host/asset_check.h). The manifest is parsed once, on
// first use; a manifest that does not parse fails the build's own tests, never a run.
#pragma once

#include "assets/generator/manifest.h"

namespace mtgen {

// The parsed manifest (empty when it does not parse; `registryError` then says why).
const Manifest& assetRegistry();
const std::string& registryError();
// The manifest's text as it was built in.
const char* registryText();

}  // namespace mtgen
