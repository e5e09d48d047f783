#include "sync_push_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(SyncProtocol, Header_LittleEndian) {
    unsigned char header[8];
    PutSyncHeader(header, kSyncData, 65537);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 8),
              std::string("DATA\x01\x00\x01\x00", 8));
    EXPECT_EQ(ReadLe32(header + 4), 65537u);
    EXPECT_TRUE(HasSyncId(header, "DATA"));
    EXPECT_FALSE(HasSyncId(header, "DONE"));
}

TEST(SyncProtocol, ModeSuffix_Decimal) {
    EXPECT_EQ(SendModeSuffix(0100666), ",33206");
    EXPECT_EQ(SendModeSuffix(0100444), ",33060");
}

TEST(SyncProtocol, LocalBaseName_LastSeparatorOfEitherKind) {
    EXPECT_EQ(LocalBaseName("Z:\\work\\build\\temp.apk"), "temp.apk");
    EXPECT_EQ(LocalBaseName("C:/a\\b/c.apk"), "c.apk");
    EXPECT_EQ(LocalBaseName("C:\\a/b\\c.apk"), "c.apk");
    EXPECT_EQ(LocalBaseName("temp.apk"), "temp.apk");
}

TEST(SyncProtocol, MeterLine_RateAndTime) {
    EXPECT_EQ(TransferMeterLine(1048576, 2500000), "409 KB/s (1048576 bytes in 2.500s)\n");
    // Measured as taking no time (or with the clock set back): one second.
    EXPECT_EQ(TransferMeterLine(65537, 0), "64 KB/s (65537 bytes in 1.000s)\n");
    EXPECT_EQ(TransferMeterLine(65537, -3000), "64 KB/s (65537 bytes in 1.000s)\n");
    EXPECT_EQ(TransferMeterLine(5000000000ull, 1000),
              "4882812500 KB/s (5000000000 bytes in 0.001s)\n");
}

TEST(SyncProtocol, PushedCountLine_Plurals) {
    EXPECT_EQ(PushedCountLine(1, 0), "1 file pushed. 0 files skipped.\n");
    EXPECT_EQ(PushedCountLine(2, 1), "2 files pushed. 1 file skipped.\n");
}

}  // namespace
