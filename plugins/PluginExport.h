#pragma once
// Marks the C functions a plugin exports. Plugins are built with hidden
// visibility, so only these are seen by the program that loads them.

#ifdef __cplusplus
#define VELMORA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define VELMORA_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif
