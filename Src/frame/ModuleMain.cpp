// The module the host loads. The entry points live in the plug-in library,
// which is linked in whole; this file only gives the module a source of its own.
