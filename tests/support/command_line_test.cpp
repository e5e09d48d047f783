// The program's name in the command lines we build, and the tail we read after it.
#include "command_line.h"

#include <gtest/gtest.h>

TEST(QuotedCommand, ProgramInQuotesArgumentsAsGiven) {
    EXPECT_EQ(QuotedCommand("C:\\Program Files (x86)\\quom\\aapt.exe", "d badging \"x y.apk\""),
              "\"C:\\Program Files (x86)\\quom\\aapt.exe\" d badging \"x y.apk\"");
    EXPECT_EQ(QuotedCommand("C:\\quom\\quomApkInstaller.exe", "%1"),
              "\"C:\\quom\\quomApkInstaller.exe\" %1");
    EXPECT_EQ(QuotedCommand("C:\\a b\\x.exe", ""), "\"C:\\a b\\x.exe\"");
}

TEST(CommandLineTail, SkipsTheProgramNameHoweverItIsWritten) {
    const std::wstring self =
        L"C:\\Program Files (x86)\\quom \x5b89\x88c5\x5668\\quomApkInstaller.exe";
    struct Case {
        const wchar_t* line;
        const wchar_t* tail;
    } cases[] = {
        // Explorer through our association: quoted program, unquoted path with blanks.
        {L"\"C:\\Program Files (x86)\\quom \x5b89\x88c5\x5668\\quomApkInstaller.exe\" D:\\my "
         L"apks\\a b.apk",
         L"D:\\my apks\\a b.apk"},
        // An association written by an earlier version: nothing quoted.
        {L"C:\\Program Files (x86)\\quom \x5b89\x88c5\x5668\\quomApkInstaller.exe D:\\my apks\\a "
         L"b.apk",
         L"D:\\my apks\\a b.apk"},
        // The same, with the letters' case as the shell happened to write them.
        {L"c:\\PROGRAM FILES (X86)\\quom \x5b89\x88c5\x5668\\QUOMAPKINSTALLER.EXE\tD:\\x.apk",
         L"D:\\x.apk"},
        // A quoted APK path keeps its quotes (it then fails as a file name).
        {L"\"C:\\quom\\quomApkInstaller.exe\" \"D:\\a.apk\"", L"\"D:\\a.apk\""},
        // Any other unquoted name ends at the first blank.
        {L"quomApkInstaller.exe  D:\\a.apk", L"D:\\a.apk"},
        {L"quomApkInstaller", L""},
        {L"\"C:\\quom\\quomApkInstaller.exe\"", L""},
        {L"\"C:\\quom\\unclosed.exe D:\\a.apk", L""},
        // Our name followed by more letters is another program's name.
        {L"C:\\Program Files (x86)\\quom \x5b89\x88c5\x5668\\quomApkInstaller.exe2 x",
         L"Files (x86)\\quom \x5b89\x88c5\x5668\\quomApkInstaller.exe2 x"},
        {L"", L""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT_TRUE(CommandLineTail(cases[i].line, self) == cases[i].tail) << "case " << i;
    }
}

TEST(CommandLineTail, UnknownProgramFileFallsBackToFirstBlank) {
    EXPECT_EQ(CommandLineTail(L"C:\\a b\\x.exe D:\\y.apk", L""), L"b\\x.exe D:\\y.apk");
}
