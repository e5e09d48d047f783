// Who holds the server's port when something answers there that is no ADB server:
// phone assistants run their own servers on other protocols, other programs pick
// the port by chance. Nothing is done to that program; it is only named.
#pragma once
#include <string>

struct PortHolder {
    bool foreign = false;   // something accepts connections there, and speaks no ADB
    unsigned long pid = 0;  // 0 where the system does not say
    std::string image;      // its program file's name ("" where unknown)
};

PortHolder FindForeignPortHolder();
