#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/relay_target.h"
#include "platform/linux/session_store.h"
#include "unit/LogCapture.h"
#include "unit/WebAPIDirectory.h"
#include "unit/entry_run.h"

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

TEST(WebEntry, RelayThatFailsIsLoggedWithoutTheToken) {
  const WebAPIDirectory directory;
  directory.Configure("administrators=ada\n");
  directory.Write("ORBO.A.lib", R"({"ORBO.A":{"lib":"x","minVersion":1,"maxVersion":1,)"
                                R"("methods":{"1":["get"]}}})");
  // Nobody listens there.
  WriteTarget("5", "url=http://127.0.0.1:1/\ntoken=secret\n");
  Session session;
  session.user = "ada";
  std::string id;
  ASSERT_TRUE(CreateSession(session, id));
  LogCapture log;
  const std::string query = "api=ORBO.A&version=1&method=get&relay_ds=5&_sid=" + id;
  EXPECT_EQ("{\"error\":{\"code\":109},\"success\":false}\n",
            BodyOf(RunEntry({{"QUERY_STRING", query}})));
  EXPECT_TRUE(log.Has("WebEntry.cpp:618 relay request fail[7]"));
  EXPECT_FALSE(log.Has("secret"));
}

}  // namespace
}  // namespace ORBO
