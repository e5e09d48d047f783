// The usage count over WinINet against a real HTTP server on loopback, which
// with_http_server.py starts and whose request log these tests read.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "http_request.h"
#include "machine_id.h"
#include "process_runner.h"
#include "test_env.h"
#include "usage_query.h"
#include "usage_reporter.h"

namespace {

using Request = std::map<std::string, std::string>;

// Every request the server has logged so far, oldest first.
std::vector<Request> LoggedRequests() {
    std::vector<Request> requests;
    std::ifstream log(testenv::NativePath(testenv::Var("QUOM_USAGE_LOG")));
    std::string line;
    while (std::getline(log, line)) {
        // A last line with no newline yet makes getline reach end of file; it is dropped as still
        // being written, and the next read picks it up whole.
        if (log.eof()) break;  // a line still being written
        Request request;
        std::size_t start = 0;
        // The loop condition uses <= so that a trailing tab still yields one last empty field;
        // start passes the size only after the final field.
        while (start <= line.size()) {
            std::size_t end = line.find('\t', start);
            if (end == std::string::npos) end = line.size();
            std::string field = line.substr(start, end - start);
            std::size_t equals = field.find('=');
            // A field without '=' becomes a key with an empty value; a repeated key keeps its last
            // value.
            request[field.substr(0, equals)] =
                equals == std::string::npos ? "" : field.substr(equals + 1);
            start = end + 1;
        }
        requests.push_back(request);
    }
    return requests;
}

std::vector<Request> RequestsAfter(std::size_t before) {
    std::vector<Request> all = LoggedRequests();
    // The min keeps the start inside the list if fewer requests are logged than the caller counted
    // before.
    return std::vector<Request>(all.begin() + std::min(before, all.size()), all.end());
}

std::string LoopbackUrl(const std::string& port, const std::string& object) {
    return "http://127.0.0.1:" + port + object;
}

std::string ServerPort() {
    std::string host = testenv::Var("QUOM_USAGE_HOST");
    // Everything after the first colon is the port; a host with no colon makes find return npos,
    // npos + 1 wraps to 0, and the whole text is returned.
    return host.substr(host.find(':') + 1);
}

// Points the reporter at another endpoint (or at none) for one test.
class ScopedUsageHost {
public:
    // The previous value is saved at construction and put back by the destructor, even when it was
    // empty.
    explicit ScopedUsageHost(const std::string& host) : saved_(testenv::Var("QUOM_USAGE_HOST")) {
        Set(host);
    }
    ~ScopedUsageHost() { Set(saved_); }

private:
    // _putenv with "NAME=" and nothing after it removes the variable from the process environment.
    static void Set(const std::string& host) { _putenv(("QUOM_USAGE_HOST=" + host).c_str()); }
    std::string saved_;
};

// EnumWindows callback that counts this process's visible top-level windows; it always returns
// TRUE so the enumeration goes through every window.
BOOL CALLBACK CountVisibleWindow(HWND window, LPARAM counter) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window)) {
        ++*reinterpret_cast<int*>(counter);
    }
    return TRUE;
}

// A failed report must not show anything.
int VisibleWindowsOfThisProcess() {
    int count = 0;
    EnumWindows(CountVisibleWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

bool IsUpperHex(const std::string& text) {
    // Only uppercase hexadecimal digits pass, and an empty text passes too.
    return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

class UsageServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the server's log there is nothing to compare against, so each test of this
        // fixture is skipped.
        if (testenv::Var("QUOM_USAGE_LOG").empty()) {
            GTEST_SKIP() << "needs the server of with_http_server.py";
        }
    }
};

TEST(ToolVersion, ReadsOwnVersionResource) { EXPECT_EQ(ToolVersionText(), "1.0.1.1"); }

TEST(MachineId, FollowsRealIpconfig_WinePrefix) {
    std::string ipconfig = CaptureOutput("ipconfig /all");
    ASSERT_FALSE(ipconfig.empty());
    std::string id = MachineIdText();
    // When ipconfig prints the English label, the id must be the one parsed from that very text,
    // so the tick value passed here is never used.
    if (ipconfig.find("Physical Address") != std::string::npos) {
        EXPECT_EQ(id, MachineIdFromIpconfig(ipconfig, 0));
        return;
    }
    // Wine's Chinese ipconfig prints "物理地址": the tick count stands in.
    EXPECT_EQ(id.size(), 12u) << id;
    EXPECT_TRUE(IsUpperHex(id)) << id;
    EXPECT_EQ(id.substr(0, 4), "0000") << id;
}

TEST_F(UsageServer, PostsOneCountWithEncodedValues) {
    std::size_t before = LoggedRequests().size();
    // The CR and LF in the phone name check that control characters survive the percent-encoding.
    EXPECT_EQ(ReportUsage("Redmi Note 8\r\n"), kRequestSucceeded);

    std::vector<Request> requests = RequestsAfter(before);
    ASSERT_EQ(requests.size(), 1u);
    Request& r = requests[0];
    EXPECT_EQ(r["method"], "POST");
    // The query is cut off before the comparison; its values are checked one by one as the q.*
    // fields the server logged.
    EXPECT_EQ(r["target"].substr(0, r["target"].find('?')), "/count.php");
    EXPECT_EQ(r["version"], "HTTP/1.0");
    EXPECT_EQ(r["content_type"], "application/x-www-form-urlencoded");
    // The body is empty because every value travels in the query string.
    EXPECT_EQ(r["body"], "");
    EXPECT_EQ(r["agent"].substr(0, 5), "Agent");
    EXPECT_EQ(r["q.module"], "installapk");
    EXPECT_EQ(r["q.phone"], "Redmi Note 8\\r\\n");  // decoded by the server, escaped by its log
    EXPECT_EQ(r["q.toolversion"], "1.0.1.1");
    std::string id = r["q.id"];
    // The id has one of two forms: 12 digits from the tick fallback, or 18 beginning with F from
    // an adapter address.
    EXPECT_TRUE((id.size() == 12 || (id.size() == 18 && id[0] == 'F')) && IsUpperHex(id)) << id;
}

TEST_F(UsageServer, SendsBodyAndGetsStatus200) {
    std::size_t before = LoggedRequests().size();
    HttpRequestContext context;
    EXPECT_EQ(SendRequest(LoopbackUrl(ServerPort(), "/count.php"), "a=1&b=2", context),
              kRequestSucceeded);
    std::vector<Request> requests = RequestsAfter(before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"], "a=1&b=2");
}

TEST_F(UsageServer, Status404GivesOne_NoRetry) {
    std::size_t before = LoggedRequests().size();
    {
        HttpRequestContext context;
        EXPECT_EQ(SendRequest(LoopbackUrl(ServerPort(), "/missing.php"), "", context),
                  kRequestFailed);
    }
    std::vector<Request> requests = RequestsAfter(before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["target"], "/missing.php");
    // A 404 is reported only through the return value, never through a window.
    EXPECT_EQ(VisibleWindowsOfThisProcess(), 0);
}

TEST_F(UsageServer, UnreachablePortEndsSilently) {
    std::string deadPort = testenv::Var("QUOM_USAGE_DEAD_PORT");
    {
        HttpRequestContext context;
        EXPECT_EQ(SendRequest(LoopbackUrl(deadPort, "/count.php"), "", context), kRequestFailed);
    }
    // First the direct request, then the full report with the host pointed at the dead port; both
    // must fail without showing anything.
    ScopedUsageHost dead("127.0.0.1:" + deadPort);
    EXPECT_EQ(ReportUsage("Pixel 7\n"), kRequestFailed);
    EXPECT_EQ(VisibleWindowsOfThisProcess(), 0);
}

TEST_F(UsageServer, NoHostSendsNothing) {
    ScopedUsageHost none("");
    // An empty variable falls back to a built-in host when the build has one, and then this test
    // has nothing to check.
    if (!UsageHost().empty()) GTEST_SKIP() << "this build has a default endpoint";
    std::size_t before = LoggedRequests().size();
    EXPECT_EQ(ReportUsage("Pixel 7\n"), kReportNotSent);
    // An unchanged log length shows that no request reached the server.
    EXPECT_EQ(LoggedRequests().size(), before);
}

TEST_F(UsageServer, TwoReportsAtOnce_BothArrive) {
    std::size_t before = LoggedRequests().size();
    StartUsageReportThread("Phone A");
    StartUsageReportThread("Phone B");

    // The starter does not wait, so the test watches the server's log instead.
    std::set<std::string> phones;
    // The log is polled every 50 ms for up to two minutes; the set is rebuilt each round, so
    // arrival order and duplicate lines do not matter.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (phones.size() < 2 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        phones.clear();
        for (Request& r : RequestsAfter(before)) phones.insert(r["q.phone"]);
    }
    EXPECT_EQ(phones, (std::set<std::string>{"Phone A", "Phone B"}));
}

}  // namespace
