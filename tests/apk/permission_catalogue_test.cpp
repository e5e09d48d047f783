#include "permission_catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool HasRiskMarking(const std::string& description) {
    return description.find("(危险)") != std::string::npos ||
           description.find("(注意)") != std::string::npos ||
           description.find("(非常危险)") != std::string::npos;
}

TEST(PermissionCatalogue, Tables_HoldEveryRowOnce) {
    PermissionTable general, risky;
    FillGeneralPermissions(general);
    FillRiskyPermissions(risky);
    EXPECT_EQ(general.size(), 106u);
    EXPECT_EQ(risky.size(), 24u);
    for (const auto& row : risky) {
        EXPECT_TRUE(general.count(row.first)) << row.first;
    }
    int otherNameSpaces = 0;
    for (const auto& row : general) {
        if (row.first.rfind("android.permission.", 0) != 0) ++otherNameSpaces;
    }
    EXPECT_EQ(otherNameSpaces, 9);
}

TEST(PermissionCatalogue, Fill_EmptiesTheTableFirst) {
    PermissionTable table{{"com.example.STALE", "x"}};
    FillRiskyPermissions(table);
    FillRiskyPermissions(table);
    EXPECT_EQ(table.size(), 24u);
    EXPECT_FALSE(table.count("com.example.STALE"));
}

TEST(PermissionCatalogue, Descriptions_AreTheListedTexts) {
    PermissionTable general, risky;
    FillGeneralPermissions(general);
    FillRiskyPermissions(risky);
    const struct {
        const PermissionTable& table;
        const char* name;
        const char* description;
    } kRows[] = {
        {risky, "android.permission.SEND_SMS", "允许发送短信(注意)"},
        {risky, "android.permission.READ_LOGS", "允许读取底层系统日志文件"},
        {risky, "android.permission.BRICK", "允许禁用设备(非常危险)"},
        {risky, "android.permission.MODIFY_PHONE_STATE", "允许修改话机状态，如开关机等(注意)"},
        {risky, "android.permission.INJECT_EVENTS", "允许截获用户事件如按键、触摸、轨迹球等(注意)"},
        {risky, "android.permission.DISABLE_KEYGUARD", "允许禁用键盘锁"},
        {risky, "android.permission.READ_SMS", "允许读取短信息(危险)"},
        {general, "android.permission.CHANGE_NETWORK_STATE", "允许改变网络连接状态"},
        {general, "android.permission.INTERNET", "允许访问网络"},
        {general, "android.permission.BLUETOOTH", "允许访问蓝牙设备"},
        {general, "android.permission.BLUETOOTH_ADMIN", "允许访问蓝牙设备"},
        {general, "android.permission.READ_SYNC_SETTINGS", "读取同步设置，读取Google在线同步设置"},
        {general, "com.android.vending.BILLING", "获取售货帐单"},
        {general, "android.permission.CHANGE_COMPONENT_ENABLED_STATE", "改变组件启用状态"},
    };
    for (const auto& row : kRows) {
        auto found = row.table.find(row.name);
        ASSERT_NE(found, row.table.end()) << row.name;
        EXPECT_EQ(found->second, row.description) << row.name;
    }
}

TEST(PermissionCatalogue, RiskMarkings_OnlyOnRiskyRows) {
    PermissionTable general, risky;
    FillGeneralPermissions(general);
    FillRiskyPermissions(risky);
    int marked = 0;
    for (const auto& row : general) {
        EXPECT_FALSE(row.second.empty()) << row.first;
        if (risky.count(row.first)) continue;
        EXPECT_FALSE(HasRiskMarking(row.second)) << row.first;
    }
    for (const auto& row : risky) marked += HasRiskMarking(row.second);
    EXPECT_EQ(marked, 21);
}

TEST(PermissionCatalogue, Lookup_MatchesWholeNameOnly) {
    PermissionTable general;
    FillGeneralPermissions(general);
    for (const char* name : {"android.permission.internet", "android.permission.INTERNET ",
                             "INTERNET", "android.permission.READ_EXTERNAL_STORAGE"}) {
        EXPECT_FALSE(general.count(name)) << name;
    }
}

}  // namespace
