/*
 * Feeds the captured output of ipconfig and the current tick count to the parser.
 */
#include <windows.h>

#include "machine_id.h"
#include "process_runner.h"

std::string MachineIdText() {
    return MachineIdFromIpconfig(CaptureOutput("ipconfig /all"), GetTickCount());
}
