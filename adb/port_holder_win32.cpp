/*
 * Names the program on the server's port when a connection there succeeds but the listener does
 * not answer like an ADB server. FindForeignPortHolder connects over loopback and sends one
 * host:version request; an OKAY or FAIL status means an ADB server, and the holder stays not
 * foreign. Otherwise the listening process comes from the system's IPv4 TCP table, and its program
 * file's name comes from a process snapshot. A failed connection also leaves foreign false.
 */
#include "port_holder.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <tlhelp32.h>
// clang-format on

#include <cstring>
#include <vector>

#include "adb_client.h"
#include "sysdeps.h"

namespace {

// A server answers host:version at once; a mute listener gets this long.
constexpr int kAnswerLimitMs = 3000;

bool SpeaksAdb(int fd) {
    // "000c" is the request's length in hex (12 bytes of "host:version"), so 16 bytes go out in
    // all.
    static const char kRequest[] = "000chost:version";
    char status[4] = {};
    // A listener that never answers makes the read fail after 3 s instead of blocking.
    socket_set_stall_limit(fd, kAnswerLimitMs);
    return write_exact(fd, kRequest, 16) == 0 && read_exact(fd, status, 4) == 0 &&
           (memcmp(status, "OKAY", 4) == 0 || memcmp(status, "FAIL", 4) == 0);
}

// The process listening on the loopback port, from the system's TCP table.
unsigned long ListenerOf(int port) {
    ULONG size = 0;
    // The first call, with no buffer, only reports the size needed; the extra 1024 bytes leave
    // room for listeners added before the second call.
    GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
    std::vector<char> buffer(size + 1024);
    size = static_cast<ULONG>(buffer.size());
    if (GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER,
                            0) != NO_ERROR)
        return 0;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        // dwLocalPort holds the port in network byte order in its low 16 bits.
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) != port) continue;
        const DWORD address = ntohl(row.dwLocalAddr);
        if (address == INADDR_ANY || address == INADDR_LOOPBACK) return row.dwOwningPid;
    }
    return 0;
}

std::string ImageOf(unsigned long pid) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return "";
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    std::string image;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == pid) {
            image = entry.szExeFile;
            break;
        }
    }
    CloseHandle(snapshot);
    return image;
}

}  // namespace

PortHolder FindForeignPortHolder() {
    PortHolder holder;
    unique_fd link(socket_loopback_client());
    if (link.get() < 0 || SpeaksAdb(link.get())) return holder;
    holder.foreign = true;
    holder.pid = ListenerOf(adb_server_port());
    if (holder.pid != 0) holder.image = ImageOf(holder.pid);
    return holder;
}
