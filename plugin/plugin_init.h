// IDP_Init's work: the description records, the settings key and the staging path.
#pragma once

#include "plugin/host_abi.h"

// Fills the records, builds the registry key from the host's names, reads the
// user's MaxResolution choice and computes the staging path.
void initialize_plugin(const HostInitInfo* host);
