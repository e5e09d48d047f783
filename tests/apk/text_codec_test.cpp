#include "text_codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string Convert(const char* utf8) { return ConvertUtf8ToAnsi(utf8, std::strlen(utf8)); }

// Narrow literals below are compiled the way the program's own texts are (GBK on
// Windows, UTF-8 natively), so they are what the conversion must produce.
TEST(TextCodec, Convert_ToTheProgramsNarrowText) {
    EXPECT_EQ(Convert(u8"旧版程序 Appium"), "旧版程序 Appium");
    EXPECT_EQ(Convert(u8"允许发送短信(注意)"), "允许发送短信(注意)");
    EXPECT_EQ(Convert(""), "");
    EXPECT_EQ(ConvertUtf8ToAnsi(nullptr, 0), "");
}

#ifdef _WIN32
TEST(TextCodec, Convert_KeepsGoingPastMalformedBytes) {
    std::string out = Convert(
        "ab\xff"
        "cd\xe4\xb8");
    EXPECT_EQ(out.substr(0, 2), "ab");
    EXPECT_NE(out.find("cd"), std::string::npos);
    EXPECT_EQ(Convert("a\r\nb"), "a\r\nb");
    EXPECT_EQ(strlen("安装"), 4u);  // really GBK
}
#endif

}  // namespace
