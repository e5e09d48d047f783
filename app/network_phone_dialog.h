// The "连接网络上的手机…" form: an address, and a pairing code for a phone not yet
// paired. What it asks is checked in the form, which stays open with the sentence
// until the fields make a request; nothing is sent from here.
#pragma once
#include <windows.h>

#include <optional>

#include "network_phone_tips.h"

// The request the user made, or nothing when they cancelled.
std::optional<NetworkPhoneForm> AskForNetworkPhone(HWND owner);
