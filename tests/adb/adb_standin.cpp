// Stands in for adb.exe in tests of the server start: QUOM_STANDIN_MODE says
// what it writes to standard output ("ok": the acknowledgement, "bad":
// something else, "silent": nothing).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    _setmode(_fileno(stdout), _O_BINARY);  // the server acknowledges with a bare line feed
    const char* mode = getenv("QUOM_STANDIN_MODE");
    if (!mode || strcmp(mode, "ok") == 0) {
        fputs("OK\n", stdout);
    } else if (strcmp(mode, "bad") == 0) {
        fputs("NO!", stdout);
    }
    fflush(stdout);
    return 0;
}
