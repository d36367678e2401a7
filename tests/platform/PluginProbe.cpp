// A minimal plugin for the loader's tests.
#include "plugins/PluginExport.h"

VELMORA_PLUGIN_EXPORT int ProbeVersion() { return 42; }
