// quomapk devices: the phones the window would list, in its order.
#include "apk_info.h"
#include "console_phones_win32.h"
#include "console_status.h"
#include "console_verbs.h"
#include "json_text.h"

int RunDevices(const ConsoleCommand& command, ConsoleOutput& output) {
    if (!ServerReady(output)) return kStatusNoPhone;
    ApkInfo info;
    info.RefreshPhones();
    const PhoneList phones = info.CopyPhones();
    if (command.json) {
        std::vector<JsonObject> objects;
        for (const auto& phone : phones) {
            objects.push_back(JsonObject()
                                  .Add("serial", AnsiToUtf8(phone->serial))
                                  .Add("model", AnsiToUtf8(PhoneModel(*phone))));
        }
        output.OutUtf8(JsonArrayOfObjects(objects) + "\n");
    } else {
        output.Out(PhoneLines(phones));
    }
    if (phones.empty()) {
        output.Err("没找到设备，请连接手机并打开USB调试。\n");
        return kStatusNoPhone;
    }
    return kStatusOk;
}
