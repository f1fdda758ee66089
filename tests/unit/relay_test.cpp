#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/linux/relay_module.h"
#include "platform/linux/relay_target.h"
#include "platform/linux/session_store.h"
#include "platform/relay.h"
#include "unit/LogCapture.h"
#include "unit/WebAPIDirectory.h"
#include "unit/entry_run.h"
#include "util/Descriptor.h"
#include "util/paths.h"

// In the place of the C library's: a name server may take its time.
extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  if (name != nullptr && std::strcmp(name, "slow.invalid") == 0) {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    return EAI_AGAIN;
  }
  return reinterpret_cast<decltype(&getaddrinfo)>(dlsym(RTLD_NEXT, "getaddrinfo"))(name, service,
                                                                                   hints, result);
}

// Also in the place of the library's: what counts as an authority.
static int g_authority_directories = 0;
extern "C" int X509_STORE_load_file(void*, const char*) { return 1; }
extern "C" int X509_STORE_load_path(void*, const char*) { return ++g_authority_directories; }

namespace ORBO {
namespace {

void WriteTarget(const std::string& id, const std::string& text, mode_t mode = 0640) {
  const std::string path = RelayTargetDirectory() + "/" + id;
  std::filesystem::create_directories(RelayTargetDirectory());
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

TEST(RelayTarget, IsUsedAsAWholeOrNotAtAll) {
  const WebAPIDirectory directory;
  const std::string good = "url=https://box/x\ntoken=t1.a.b\n";
  const std::string http = good + "url=http://box/x\n";
  const std::string pin = "pin=sha256//" + std::string(43, 'A') + "=\n";
  const struct {
    std::string text;
    std::string problem;
    mode_t mode = 0640;
  } rows[] = {
      {good, "", 0400},
      {good, "others may read", 0644},
      {good, "others may read", 0660},
      {"# url=x\n" + good + "ca=/a\nverify=yes\ntimeout=3600\n" + pin, ""},
      {"token=t", "url"},
      {"url=http://box/x", "token"},
      {good + "token=a b", "token"},
      {http, ""},
      {http + pin, "https"},
      {http + "verify=no", "https"},
      {good + "verify=No", "verify"},
      {good + "ca=a", "ca"},
      {good + "pin=/etc/passwd", "pin"},
      {good + "pin=sha256//A", "pin"},
      {good + "timeout=0", "timeout"},
      {good + "timeout=3601", "timeout"},
      {good + "max_answer_size=4G", "max_answer_size"},
      {good + "url=ftp://a/", "url"},
      {good + "url=http:///x", "url"},
      {good + "url=https://user:word@box/", "url"},
      {good + "url=http://box\\@other/", "url"},
      {good + "url=http://box/#x", "url"},
      {good + "url=http://box/ x", "url"},
      {good + std::string(70000, '\n'), "large"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 100));
    RelayTarget target;
    std::string problem;
    WriteTarget("5", row.text, row.mode);
    EXPECT_EQ(row.problem.empty(), ReadRelayTarget(5, target, problem)) << problem;
    EXPECT_NE(std::string::npos, problem.find(row.problem)) << problem;
  }
  for (const char* name : {"05", "-1", "x", "6.old", "7"}) {
    WriteTarget(name, good);
  }
  EXPECT_EQ((std::vector<std::int64_t>{5, 7}), RelayTargetIds());
}

TEST(RelayModule, KeepsToItsTimeItsAuthoritiesAndTheSignals) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  RelayExchange exchange;
  RelayAnswer answer;
  exchange.url = "http://slow.invalid/";
  exchange.time_limit = exchange.quiet_limit = 1;
  MakeRelayExchange(exchange, answer);
  EXPECT_EQ(28, answer.error) << answer.message;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));

  // Some of the library's writes to a server that is gone raise the signal.
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  const Descriptor listener(socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(0, listen(listener.get(), 8));
  ASSERT_EQ(0, getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size));
  char port[8];
  getnameinfo(reinterpret_cast<sockaddr*>(&address), size, nullptr, 0, port, sizeof port,
              NI_NUMERICSERV);
  const auto disposition = [] {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    return action.sa_handler;
  };
  exchange.url = std::string("http://127.0.0.1:") + port;
  exchange.rest_size = 1;
  exchange.read_rest = [&disposition](char*, std::size_t) -> std::int64_t {
    EXPECT_EQ(SIG_IGN, disposition());
    return -1;
  };
  MakeRelayExchange(exchange, answer);
  EXPECT_EQ(kRelayBodyUnreadable, answer.error) << answer.message;
  EXPECT_EQ(SIG_DFL, disposition());

  // The system's authorities count unless the target has some of its own.
  exchange.url.insert(4, "s");
  MakeRelayExchange(exchange, answer);
  EXPECT_EQ(1, g_authority_directories);
  exchange.authority = "/etc/orbo/ca.pem";
  MakeRelayExchange(exchange, answer);
  EXPECT_EQ(28, answer.error) << answer.message;
  EXPECT_EQ(1, g_authority_directories);
}

TEST(CredRequestMgr, QueuesNoCallBehindAnUploadThatItCouldNotQueue) {
  const WebAPIDirectory directory;
  WriteTarget("5", "url=http://127.0.0.1:1/\ntoken=t\nusers=ada\n");
  CredRequestMgr manager("ada");
  Json::Value headers;
  headers["Content-Type"] = "multipart/form-data; boundary=b\r\nX: y";
  EXPECT_EQ(0, manager.AddWebAPIRequest(5, "ORBO.A", 1, "get", Json::Value()));
  EXPECT_GT(0, manager.AddRelayRequest(5, "ORBO.A", 1, "put", headers, stdin, nullptr));
  EXPECT_GT(0, manager.AddWebAPIRequest(5, "ORBO.A", 1, "put", Json::Value()));
}

TEST(WebEntry, RelayIsLoggedWithoutTheTokenAndCountsAsActivity) {
  const WebAPIDirectory directory;
  directory.Configure("administrators=ada\n");
  const std::string rest = R"("lib":"x","minVersion":1,"maxVersion":1,"methods":{"1":["get"]}})";
  directory.Write("ORBO.A.lib",
                  R"({"ORBO.A":{)" + rest + R"(,"ORBO.A.Skip":{"skipTimeout":true,)" + rest + "}");
  // Nobody listens there.
  WriteTarget("5", "url=http://127.0.0.1:1/\ntoken=secret\n");
  Session session;
  session.user = "ada";
  std::string id;
  ASSERT_TRUE(CreateSession(session, id));
  const std::string file = RootedPath("/run/orbo/sessions/") + id;
  const auto before = std::filesystem::last_write_time(file) - std::chrono::minutes(1);
  LogCapture log;
  for (const char* api : {"ORBO.A", "ORBO.A.Skip"}) {
    SCOPED_TRACE(api);
    std::filesystem::last_write_time(file, before);
    const std::string query =
        std::string("api=") + api + "&version=1&method=get&relay_ds=5&_sid=" + id;
    EXPECT_EQ("{\"error\":{\"code\":109},\"success\":false}\n",
              BodyOf(RunEntry({{"QUERY_STRING", query}})));
    const bool is_activity = std::filesystem::last_write_time(file) != before;
    EXPECT_EQ(std::string(api) == "ORBO.A", is_activity);
  }
  EXPECT_TRUE(log.Has("WebEntry.cpp:618 relay request fail[7]"));
  EXPECT_FALSE(log.Has("secret"));
}

}  // namespace
}  // namespace ORBO
