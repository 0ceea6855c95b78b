// The module's resources: string 1, the plug-in's description (US English).
#include "plugin/plugin_resources.h"

namespace {

constexpr StringResource kStrings[] = {
    {kDescriptionStringId, kPlugInDescription},
};

constexpr ModuleResources kResources = {kStrings, sizeof kStrings / sizeof kStrings[0]};

}  // namespace

const ModuleResources& plugin_resources() { return kResources; }
