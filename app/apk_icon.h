// The APK's icon as the window shows it: the extracted image scaled to 56 by 56.
#pragma once
#include <windows.h>

#include <string>

// Decodes `file` into a 56 by 56 picture on white; any thread may call it (GDI+ must
// have been started). Null when the file is not a picture of a size we decode (its
// header is read first: a small file may declare a huge picture). The caller owns it.
HBITMAP DecodeIconPicture(const std::string& file);

// Decodes a tiny picture, so that the first real icon's decoding finds the image
// codecs loaded (tens of milliseconds on the way to the first paint otherwise).
void WarmIconDecoder();
