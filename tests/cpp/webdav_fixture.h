// Servers for sync's tests, all on loopback: Debian's Apache httpd serving WebDAV over TLS with
// basic authentication (a certificate the test makes), a relay in front of it that can cut a
// connection part-way, and a server that answers every request with one status.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace testing_support {

// Binds port 0, which makes the kernel pick an unused port, and reads the choice back with
// getsockname. The socket is closed again, so the number is handed over unbound and the caller
// binds it itself.
inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// Returns a listening socket the caller must close, or -1 when bind or listen fails. Bound to
// loopback only, so nothing off this machine can connect.
inline int Listen(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Lets bind succeed while earlier connections on the same port still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Returns a connected socket the caller must close, or -1 when nothing accepts. ApacheDav uses it
// as a readiness probe, Relay as its way to the target.
inline int Connect(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Goes through the shell with all output discarded; 0 means the command ran and succeeded.
inline int Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Apache httpd with mod_dav over TLS. `ok()` is false where it cannot be started.
class ApacheDav {
  public:
    static constexpr const char* kAccount = "learner";
    static constexpr const char* kPassword = "app-password-1";

    ApacheDav() : port_(FreePort()) {
        const auto& d = dir_.path();
        std::filesystem::create_directories(d / "dav");
        std::filesystem::create_directories(d / "lock");
        // Served by a user of its own when the tests run as root.
        std::filesystem::permissions(d, std::filesystem::perms::all);
        std::filesystem::permissions(d / "dav", std::filesystem::perms::all);
        std::filesystem::permissions(d / "lock", std::filesystem::perms::all);
        if (Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                " -addext subjectAltName=IP:127.0.0.1 -keyout " +
                (d / "key.pem").string() + " -out " + (d / "cert.pem").string()) != 0 ||
            Run("htpasswd -bc " + (d / "users").string() + " " + kAccount + " " + kPassword) != 0)
            return;
        std::filesystem::permissions(d / "key.pem", std::filesystem::perms::all);
        std::filesystem::permissions(d / "users", std::filesystem::perms::all);
        const std::string m = "/usr/lib/apache2/modules/";
        std::string conf = "ServerRoot " + d.string() +
                           "\nListen 127.0.0.1:" + std::to_string(port_) + "\nPidFile " +
                           (d / "httpd.pid").string() + "\nErrorLog " + (d / "error.log").string() +
                           "\nServerName 127.0.0.1\n";
        // Each name gives one line: "dav" becomes "LoadModule dav_module
        // /usr/lib/apache2/modules/mod_dav.so". These lines must come before the directives below,
        // which httpd knows only once their modules are loaded.
        for (const char* mod : {"mpm_event", "authz_core", "authn_core", "authn_file", "auth_basic",
                                "authz_user", "dav", "dav_fs", "socache_shmcb", "ssl"})
            conf += std::string("LoadModule ") + mod + "_module " + m + "mod_" + mod + ".so\n";
        if (::geteuid() == 0) conf += "User nobody\nGroup nogroup\n";
        conf += "DavLockDB " + (d / "lock" / "db").string() + "\nDocumentRoot " +
                (d / "dav").string() + "\nSSLEngine on\nSSLCertificateFile " +
                (d / "cert.pem").string() + "\nSSLCertificateKeyFile " + (d / "key.pem").string() +
                "\n<Directory " + (d / "dav").string() +
                ">\n Dav On\n AuthType Basic\n AuthName dav\n AuthUserFile " +
                (d / "users").string() + "\n Require valid-user\n</Directory>\n";
        WriteFile(d / "httpd.conf", conf);
        // With -DFOREGROUND httpd does not detach, so pid_ stays the process to signal and wait
        // for. If exec fails, the child leaves through _exit, which skips the destructors and exit
        // handlers it inherited from the test process.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/usr/sbin/apache2", "apache2", "-f", (d / "httpd.conf").c_str(),
                    "-DFOREGROUND", nullptr);
            ::_exit(127);
        }
        // Polls until the port accepts, 200 tries 25 ms apart, so about five seconds before giving
        // up with ok_ false. The probe is closed without a TLS handshake.
        for (int i = 0; i < 200 && !ok_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const int s = Connect(port_);
            ok_ = s >= 0;
            if (s >= 0) ::close(s);
        }
    }
    // Waits for httpd to end before dir_ is destroyed, since its configuration, log and served
    // files lie there.
    ~ApacheDav() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return ok_; }
    int port() const { return port_; }
    std::string address() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::filesystem::path certificate() const { return dir_.path() / "cert.pem"; }
    std::filesystem::path served() const { return dir_.path() / "dav"; }
    std::string log() const { return ReadFile(dir_.path() / "error.log"); }

  private:
    TempDir dir_;
    int port_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

// Bytes relayed to a port, a connection cut once the bytes one way pass a count.
class Relay {
  public:
    // The listener is open before the thread starts, so a client can connect as soon as the
    // constructor returns.
    explicit Relay(int target) : target_(target), port_(FreePort()) {
        listener_ = Listen(port_);
        thread_ = std::thread([this] { loop(); });
    }
    // stop_ is set first, then the shutdown wakes the blocked accept. The join also waits for
    // relays still running, so clients should have closed their connections by now.
    ~Relay() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    // Cut every connection after this many bytes to the server (up) or from it (down); 0: never.
    std::atomic<std::size_t> cutUp{0};
    std::atomic<std::size_t> cutDown{0};
    // Goes up when a limit is reached, not when a connection ends by itself, so a test can tell
    // that its cut happened.
    std::atomic<int> cuts{0};
    int port() const { return port_; }
    std::string address() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    // One thread per connection, so a client may hold several at once; they are joined only after
    // accepting has stopped.
    void loop() {
        std::vector<std::thread> pipes;
        while (!stop_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) break;
            pipes.emplace_back([this, client] { relay(client); });
        }
        for (auto& p : pipes) p.join();
    }
    void relay(int client) {
        const int server = Connect(target_);
        if (server < 0) {
            ::close(client);
            return;
        }
        // Read once per connection: a limit changed later affects only connections whose relay has
        // yet to reach this point.
        const std::size_t up = cutUp, down = cutDown;
        std::atomic<bool> cut{false};
        // Copies one direction until it ends, fails or passes its limit. With a limit of 5000 and
        // two reads of 4096, the second would make 8192, so only its first 904 bytes go on and the
        // connection is cut. Exactly 5000 bytes are not a cut. The count is of raw bytes, TLS
        // handshake included. Shutting down both sockets at the end wakes the opposite pump from
        // its recv.
        const auto pump = [&](int from, int to, std::size_t limit) {
            char buffer[4096];
            std::size_t total = 0;
            for (;;) {
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                if (n <= 0 || cut) break;
                if (limit && total + static_cast<std::size_t>(n) > limit) {
                    ::send(to, buffer, limit - total, MSG_NOSIGNAL);
                    cut = true;
                    ++cuts;
                    break;
                }
                total += static_cast<std::size_t>(n);
                if (::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
            }
            ::shutdown(from, SHUT_RDWR);
            ::shutdown(to, SHUT_RDWR);
        };
        std::thread back([&] { pump(server, client, down); });
        pump(client, server, up);
        // Both pumps must be done before the descriptors are closed, or one could read from a
        // number already reused; the thread also refers to locals of this call.
        back.join();
        ::close(client);
        ::close(server);
    }

    int target_;
    int port_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Plain HTTP on loopback, as a WebDAV server that fails: every request answered with one
// status, or a listing whose journals are cut short when fetched, or an upload cut part-way,
// or no answer at all.
class FaultServer {
  public:
    enum class Mode { Status, CutUpload, CutDownload, Stall };
    FaultServer() : port_(FreePort()) {
        listener_ = Listen(port_);
        thread_ = std::thread([this] { loop(); });
    }
    ~FaultServer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    // Looked at after a request's headers are in, so a change applies from the next request on.
    std::atomic<Mode> mode{Mode::Status};
    std::atomic<int> status{500};
    std::string listed;  // a journal's name, listed in the cut modes (set before use)
    // Raised before the answer is sent, so a client holding an answer finds its request already
    // counted.
    std::atomic<int> requests{0};
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    // The length is given apart from the body so that the header can promise more than is sent.
    void answer(int c, int code, const std::string& body, std::size_t length) {
        const std::string out = "HTTP/1.1 " + std::to_string(code) +
                                " X\r\nContent-Length: " + std::to_string(length) +
                                "\r\nConnection: close\r\n\r\n" + body;
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    }
    // Serves one connection at a time and one request on each; a stalled client keeps later ones
    // waiting.
    void loop() {
        while (!stop_) {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) break;
            std::string in;
            char buffer[4096];
            // Reads up to the blank line ending the headers. Body bytes beyond what arrived with
            // them stay unread.
            while (in.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                in.append(buffer, static_cast<std::size_t>(n));
            }
            ++requests;
            const std::string method = in.substr(0, in.find(' '));
            const Mode m = mode;
            if (m == Mode::Stall) {
                // A non-blocking recv gives -1 while the client waits and 0 once it has closed.
                // Checking stop_ lets the destructor end a stall.
                while (!stop_ && ::recv(c, buffer, sizeof buffer, MSG_DONTWAIT) != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else if (m == Mode::Status) {
                answer(c, status, "<html>no</html>", 15);
            } else if (method == "PROPFIND") {
                // Lists the folder itself and then the one journal, so the client has something to
                // fetch.
                const std::string xml =
                    "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response>"
                    "<D:href>/Quillmere/journals/</D:href></D:response><D:response><D:href>"
                    "/Quillmere/journals/" +
                    listed + "</D:href></D:response></D:multistatus>";
                answer(c, 207, xml, xml.size());
            } else if (method == "GET" && m == Mode::CutDownload) {
                answer(c, 200, std::string(100, 'x'), 100000);  // then the connection ends
            } else if (method == "PUT" && m == Mode::CutUpload) {
                // Part of the body read, then the connection ends with no answer.
            } else {
                // Other requests succeed, so the client gets as far as the transfer that is to be
                // cut.
                answer(c, 201, "", 0);
            }
            ::shutdown(c, SHUT_RDWR);
            ::close(c);
        }
    }
    int port_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
