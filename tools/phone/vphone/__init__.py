"""A virtual Android phone that speaks the device side of the ADB transport over TCP."""
