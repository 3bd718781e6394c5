// A PostgreSQL target that goes wrong before any row is written: a URI typed with a password
// libpq misreads or refuses, a server that accepts the connection and never answers. Each ends
// the run with status 2 and a German message, and the password shows nowhere.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ChildRun.h"
#include "TempDir.h"

namespace {

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A port on this machine where nothing listens: a connection is refused at once.
const char* const kClosed = "127.0.0.1:1";

TEST(ServerTarget, APasswordTheUriHoldsShowsNowhereEvenWhenTheUriIsFaulty) {
    const std::string warning = "Kolvari: Warnung: das Passwort in der URI";
    const struct {
        const char* target;  // HOST stands for the closed port's address
        const char* shown;
    } cases[] = {
        {"postgresql://u:ge?heim@HOST/db", "postgresql://u@HOST/db"},
        {"postgresql://u:ge@heim@HOST/db", "postgresql://u@HOST/db"},
        {"postgresql://u:ge/heim@HOST/db", "postgresql://u@HOST/db"},
        {"postgresql://u:geheim%zz@HOST/db", "postgresql://u@HOST/db"},
        {"postgresql://u:geheim@[::1/db", "postgresql://u@[::1/db"},
        {"postgresql://u@HOST/db?password=geheim", "postgresql://u@HOST/db"},
        {"POSTGRESQL://u:geheim@HOST/db", "POSTGRESQL://u@HOST/db"},
    };
    auto withPort = [](std::string text) {
        for (size_t at; (at = text.find("HOST")) != std::string::npos;)
            text.replace(at, 4, kClosed);
        return text;
    };
    for (const auto& c : cases) {
        const std::string target = withPort(c.target), shown = withPort(c.shown);
        SCOPED_TRACE(target);
        TempDir dir;
        dir.write("M.ili", readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/M.ili"));
        const std::string itf =
            dir.write("t.itf", readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/sample.itf"));
        const std::string trace = dir.file("spur.txt");
        ChildResult run = runChild(KOLVARI_PROGRAM, {"-y", "--trace=" + trace, itf, target});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("Kolvari: Datenbank <" + shown + "> kann nicht verbunden werden: "),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(occurrences(run.err, warning), 1) << run.err;
        for (const std::string& text :
             {run.out, run.err, readFile(dir.file("t.log")), readFile(trace)}) {
            EXPECT_EQ(text.find("heim"), std::string::npos) << text;
        }
    }
}

TEST(ServerTarget, NoPasswordNoWarning) {
    TempDir dir;
    ChildResult run = runChild(KOLVARI_PROGRAM, {"-y", dir.write("t.itf", "SCNT\n"),
                                                 std::string("postgresql://u@") + kClosed + "/db"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find("Warnung"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("der Server nimmt keine Verbindungen an"), std::string::npos) << run.err;
}

// Takes connections into its backlog (the system completes them) and never says a word.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no listening socket";
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    std::string uri(const std::string& parameters = "") const {
        return "postgresql://u@127.0.0.1:" + std::to_string(port_) + "/db" + parameters;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(ServerTarget, AServerThatNeverAnswersEndsTheRunAfterTheConnectTimeout) {
    SilentServer server;
    TempDir dir;
    const std::string itf =
        dir.write("t.itf", readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/sample.itf"));
    for (const std::string& target : {server.uri(), server.uri("?connect_timeout=2")}) {
        SCOPED_TRACE(target);
        ChildLimits limits;
        limits.killAfterMs = 120000;  // without a timeout it would wait for ever
        ChildResult run = runChild(KOLVARI_PROGRAM, {"-y", itf, target}, limits);
        EXPECT_FALSE(run.killed);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("kann nicht verbunden werden: der Server antwortet nicht"),
                  std::string::npos)
            << run.err;
    }
}

}  // namespace
