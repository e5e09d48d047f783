#include "name_tips.h"

const char* NameProblemTip(AnsiPathStatus status) {
    switch (status) {
        case AnsiPathStatus::kUsable:
            return nullptr;
        case AnsiPathStatus::kUnspellable:
            // Renaming is what the user can do: the name is what the system cannot spell.
            return "文件名含有系统无法识别的字符，无法打开，请将文件改名后重试";
    }
    return nullptr;
}
