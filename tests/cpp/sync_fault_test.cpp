// Sync's faults, each ending with a Chinese message naming the cause and, at the next sync that
// succeeds, every answer on both computers.
#include <gtest/gtest.h>

#include <filesystem>

#include "history/study_history.h"
#include "sync/journal.h"
#include "sync/webdav_storage.h"
#include "sync_support.h"
#include "webdav_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ApacheDav;
using testing_support::Computer;
using testing_support::FaultServer;

// Runs whole syncs against two kinds of server: a FaultServer that fails in a chosen way, and one
// real Apache started for the suite and shared by its tests. In the tests that go through SyncTo,
// a computer answers some words, meets one or more faults, and is then pointed at Real(), where
// the counts sent and received show whether anything was lost. The last test skips the computers
// and drives WebDavStorage directly. Trust in Apache's certificate rests on SSL_CERT_FILE, which
// belongs to the whole process, so a test that changes it must put it back.
class SyncFaultTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        server = new ApacheDav();
        if (server->ok()) ::setenv("SSL_CERT_FILE", server->certificate().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << "Apache did not start";
        testing_support::WriteSyncBook(dir.path() / "words");
        // The count outlives each fixture, so tests get folders f1, f2 and so on, and one test's
        // journals never reach the next although Apache is shared.
        static int n = 0;
        sub = "f" + std::to_string(++n);
        fs::create_directories(server->served() / sub);
        // Opened to every account, since the server may write here under another one than the
        // test's.
        fs::permissions(server->served() / sub, fs::perms::all);
    }
    json Dav(const std::string& address) const {
        return {{"kind", "webdav"},
                {"address", address},
                {"account", ApacheDav::kAccount},
                {"password", ApacheDav::kPassword}};
    }
    json Real() const { return Dav(server->address() + sub + "/"); }
    // Configured to `target` and synced once there: its outcome.
    json SyncTo(Computer& c, const json& target) {
        // The reply is dropped, so a refused address is not seen here; a test of refusal invokes
        // the command itself.
        c.app.Invoke("sync.configure", target);
        c.app.service().sync().wait();
        return c.app.Invoke("sync.status")["last"];
    }
    std::unique_ptr<Computer> Make(const char* name, std::int64_t clock) {
        return std::make_unique<Computer>(dir.path() / name, dir.path() / "words", clock);
    }

    static ApacheDav* server;
    testing_support::TempDir dir;
    std::string sub;
};
ApacheDav* SyncFaultTest::server = nullptr;

TEST_F(SyncFaultTest, EachStatusIsNamedAndNothingIsLost) {
    FaultServer fault;
    const struct {
        int status;
        const char* message;
    } cases[] = {
        {401, "密码不对：请检查账号和应用密码"},   {403, "没有权限：这个账号不能写这个文件夹"},
        {404, "地址不对：服务器上没有这个文件夹"}, {409, "地址不对：服务器上没有这个文件夹"},
        {423, "文件夹被锁定：稍后会再试"},         {507, "网盘已满：请腾出空间"},
        {500, "服务器出错：稍后会再试"},           {503, "服务器出错：稍后会再试"},
    };
    // One computer goes through all eight statuses, so a failure that wrongly marked answers as
    // sent would show in the count after the loop.
    auto home = Make("home", 1'700'000'000);
    home->Answer(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        fault.status = c.status;
        const json last = SyncTo(*home, Dav(fault.address()));
        EXPECT_EQ(last["ok"], false);
        EXPECT_EQ(last["error"], c.message);
        EXPECT_EQ(home->Answers(), 3);
    }
    // All 3 still count as unsent after eight failed syncs.
    EXPECT_EQ(SyncTo(*home, Real())["sent"], 3);
    auto office = Make("office", 1'700'000'100);
    EXPECT_EQ(SyncTo(*office, Real())["received"], 3);
}

TEST_F(SyncFaultTest, UnreachableOrUntrustedServersAreNamed) {
    auto home = Make("home", 1'700'000'000);
    home->Answer(2);
    const int closed = testing_support::FreePort();
    EXPECT_EQ(SyncTo(*home, Dav("https://127.0.0.1:" + std::to_string(closed) + "/"))["error"],
              "连不上服务器：请检查网络和地址");
    // The real server, but its certificate not among those trusted.
    ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
    // The result is kept and checked only after the trusted certificate is back; SyncTo has waited
    // for the sync by then, so the swap cannot touch it.
    const json untrusted = SyncTo(*home, Real());
    ::setenv("SSL_CERT_FILE", server->certificate().c_str(), 1);
    EXPECT_EQ(untrusted["error"], "服务器的证书不对：连接不安全，没有同步");
    // Plain http to another computer is refused before anything is sent.
    const json plain = home->app.Invoke("sync.configure", Dav("http://192.0.2.1/dav/"));
    EXPECT_EQ(plain["ok"], false);
    EXPECT_EQ(home->app.lastKind, "refusal");
    EXPECT_EQ(SyncTo(*home, Real())["sent"], 2);
}

// A connection cut in the middle of an upload and of a download: the next sync sends or
// reads it whole.
TEST_F(SyncFaultTest, ACutConnectionCostsNothing) {
    FaultServer fault;
    auto home = Make("home", 1'700'000'000);
    home->Answer(20);
    fault.mode = FaultServer::Mode::CutUpload;
    const json cutUp = SyncTo(*home, Dav(fault.address()));
    EXPECT_EQ(cutUp["error"], "连接中断：稍后会再试") << cutUp.dump();
    EXPECT_EQ(SyncTo(*home, Real())["sent"], 20);

    // Only home has synced to this folder so far; the loop keeps the last entry it meets.
    fs::path journal;
    for (const auto& e : fs::directory_iterator(server->served() / sub / "Quillmere" / "journals"))
        journal = e.path();
    // The fault server is given the name of the real journal, so office has one to fetch and the
    // cut falls in its download.
    fault.listed = journal.filename().string();
    fault.mode = FaultServer::Mode::CutDownload;
    auto office = Make("office", 1'700'000'100);
    const json cutDown = SyncTo(*office, Dav(fault.address()));
    EXPECT_EQ(cutDown["error"], "连接中断：稍后会再试") << cutDown.dump();
    // Nothing from a half-read journal may enter the history: it is all 20 answers or none.
    EXPECT_EQ(office->Answers(), 0);
    EXPECT_EQ(SyncTo(*office, Real())["received"], 20);
    // Equal counts are not enough: the word records built from the answers must match too.
    EXPECT_EQ(office->Records(), home->Records());
}

// A server that takes the request and never answers: the transfer ends once it has stalled.
TEST_F(SyncFaultTest, ASilentServerEnds) {
    FaultServer fault;
    fault.mode = FaultServer::Mode::Stall;
    {
        // No stop flag here, and a limit of one second, so the stall itself must end the call.
        quillmere::WebDavStorage storage({fault.address(), "a", "p"}, nullptr,
                                         std::chrono::seconds(1));
        try {
            storage.list();
            FAIL() << "no error";
        } catch (const quillmere::StorageError& e) {
            EXPECT_EQ(e.fault, quillmere::StorageFault::Slow) << e.what();
        }
    }
    // And a stop asked for ends it at once.
    std::atomic<bool> stop{false};
    quillmere::WebDavStorage stopping({fault.address(), "a", "p"}, &stop);
    // Raised from a second thread because list() holds this one until it throws.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    try {
        stopping.list();
        FAIL() << "no error";
    } catch (const quillmere::StorageError& e) {
        // Stopped, not Slow, shows that the flag ended the transfer and not the stall limit.
        EXPECT_EQ(e.fault, quillmere::StorageFault::Stopped) << e.what();
    }
    // The thread writes to `stop` by reference, so it must finish before `stop` goes out of scope.
    stopper.join();
}

}  // namespace
