// Sockets that no program we start inherits. Windows makes sockets inheritable, and
// our children inherit handles (aapt.exe's pipes; the ADB server's start): a child
// that outlives us, as the server does, would hold our connections open, and the
// server would never see them close.
#pragma once
#include <winsock2.h>

// socket(), not inheritable; INVALID_SOCKET on failure (WSAGetLastError tells why).
SOCKET PrivateSocket(int family, int type, int protocol);
