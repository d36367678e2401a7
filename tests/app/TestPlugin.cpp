// A stand-in for the four plugins in the about box's tests: one shared
// library that answers every version query. A test copies it under the
// plugin file names it wants present.

#include "plugins/PluginExport.h"

#include <cstdint>

VELMORA_PLUGIN_EXPORT uint16_t UnlhaGetVersion() { return 105; }
VELMORA_PLUGIN_EXPORT uint16_t UnZipGetVersion() { return 117; }
VELMORA_PLUGIN_EXPORT int32_t rcpcvGetVersionMajor() { return 2; }
VELMORA_PLUGIN_EXPORT int32_t rcpcvGetVersionMinor() { return 10; }
VELMORA_PLUGIN_EXPORT int32_t dswrdGetMajorVersion() { return 0; }
VELMORA_PLUGIN_EXPORT int32_t dswrdGetMinorVersion() { return 31; }
