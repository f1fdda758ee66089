// The ciphers of parameters.  The texts with fixed keys and times come from another
// implementation, the crypto module of Node.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/cgi.h"
#include "platform/linux/base64url.h"
#include "platform/linux/crypto.h"
#include "platform/linux/parameter_cipher.h"
#include "platform/linux/parameter_format.h"
#include "platform/linux/parameter_key.h"
#include "platform/linux/parameter_seal.h"
#include "platform/linux/replay_marks.h"
#include "platform/linux/spki.h"
#include "platform/linux/wall_clock.h"
#include "unit/LogCapture.h"
#include "unit/WebAPIDirectory.h"
#include "unit/processes.h"

namespace ORBO {
namespace {

namespace fs = std::filesystem;

constexpr char kId[] = "f857ae4ed6e34e33";
constexpr char kPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgAQEBAQEBAQEBAQEB\n"
    "AQEBAQEBAQEBAQEBAQEBAQEBAQGhRANCAARv8DuUkkHOHa3UNRnmlg4KhbQaaaBc\n"
    "MoEDqivOFZTKFjxPdTpVvwHcU/bAsMfu54tAxv99JaluIoK5ic73HBRK\n"
    "-----END PRIVATE KEY-----\n";
constexpr char kSpki[] =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEb_A7lJJBzh2t1DUZ5pYOCoW0GmmgXDKBA6orzhWUyhY8T3U6Vb8B3FP2"
    "wLDH7ueLQMb_fSWpbiKCuYnO9xwUSg";
constexpr std::int64_t kSent = 1760000000000;
constexpr char kLine[] = "name=Ada&n=1";
constexpr char kSealedLine[] =
    "e1.f857ae4ed6e34e33.BFUPRxAD89-Xw99QaseX9nIfsaH7e49vg9IkSYplyI4kE2CT1wEuUJpzcVy9CwCjzA_0tcAb"
    "P_oZarH7MnA2uObo1kLmZAI0ZvtUfh86WpnPMzT3A9xHQX2dYuXiADcVLmfU4d4";
constexpr char kKeyText[] = "0123456789ABCDEFabcdef_-ghijklmn";
constexpr char kSealedKeyText[] =
    "w1.f857ae4ed6e34e33.BFkat3HrvP1tnLkJTRBlKK3Rpp1EwsH2J_CJ7Fi5xhrfn05qvw0EXAxpOjxorXyXynK-ZN70"
    "om_s0mPdmKkngPCb5atxzX2MfnlaqvK1DF-BBUjV6YpV9Tl_25o9sjJsR9Scy3ST1bbxQw9u42o6rU5MLfHtj7NSOw";
constexpr char kLineByKeyText[] =
    "AAECAwQFBgcICQoL_rIhA_Imn5ePVYzzkeOwaBnczo3uDW0mX_gjekGdKNqdDU5X";

// Opens any of the three; what fails gives nothing away.
std::string Open(const std::string& sealed, std::int64_t now = kSent) {
  std::string text = "unset";
  const bool is_open = sealed[0] == 'e'   ? OpenLine(sealed, now, text)
                       : sealed[0] == 'w' ? OpenKeyText(sealed, now, text)
                                          : OpenLineByKeyText(kKeyText, sealed, now, text);
  EXPECT_EQ(is_open, !text.empty());
  return text;
}

class EncryptedParameters : public testing::Test {
 protected:
  void SetUp() override { Store(kId, 1700000000000); }

  static std::string Root() { return std::getenv("WEBAPI_ROOT"); }
  static std::string Replays() { return Root() + "/run/orbo/replays/"; }
  static std::string KeyPath(const std::string& id) {
    return ParameterKeyDirectory() + "/" + id + ".pem";
  }
  // Stores the fixed key as `id`.
  static void Store(const std::string& id, std::int64_t created) {
    fs::create_directories(ParameterKeyDirectory());
    fs::permissions(ParameterKeyDirectory(), fs::perms::owner_all);
    std::ofstream(KeyPath(id)) << "created=" << created << "\nspki=" << kSpki << "\n" << kPem;
  }

  // What a client makes of `line` for the fixed key.
  static std::string Seal(const std::string& line, std::int64_t now) {
    std::string spki;
    std::string sealed;
    EXPECT_TRUE(DecodeBase64Url(kSpki, spki) && SealAsText(spki, line, now, sealed));
    return sealed;
  }

  WebAPIDirectory root_;
};

TEST_F(EncryptedParameters, KnownTextsOpenOnceWithinFiveMinutes) {
  const std::pair<const char*, const char*> texts[] = {
      {kSealedLine, kLine}, {kSealedKeyText, kKeyText}, {kLineByKeyText, kLine}};
  for (const auto& [sealed, text] : texts) {
    SCOPED_TRACE(sealed);
    for (const std::int64_t now : {kSent - 300001, kSent + 300001, std::int64_t{0}}) {
      EXPECT_EQ("", Open(sealed, now)) << now;
    }
    for (const std::int64_t now : {kSent - 300000, kSent + 300000}) {
      EXPECT_EQ(text, Open(sealed, now)) << now;
      EXPECT_EQ("", Open(sealed, now)) << "sent again";
      fs::remove_all(Replays());
    }
  }
}

TEST_F(EncryptedParameters, KeysOnTheWayAreThoseOfTheDocument) {
  const CryptoModule* const crypto = OpenCryptoModule();
  ASSERT_NE(nullptr, crypto);
  const auto hex = [](const std::string& bytes) {
    std::string text;
    for (const unsigned char byte : bytes) {
      text += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
    }
    return text;
  };
  std::string key;
  const std::string_view rows[][3] = {
      {kSealedLine, "eb459a6b30d70eb4c0ddcd34ea96ed59e8f8d1843c22dd895ab603aa13d9a81d",
       "437bf7644a05f1a5e6e64906fd7466a4e16bbc60bf02faab566275803e9e2394"},
      {kSealedKeyText, "aab80471e6c4b18c8dbad2771efbfc57dcf5decdda46760b8a4be3bdf5f73159",
       "429deb94ff2a2489385a8bdf3bfe358fb368dcf12ec6822874163f5f67bbd387"}};
  for (const auto& [sealed, secret, message_key] : rows) {
    std::string point;
    std::string agreed;
    ASSERT_TRUE(DecodeBase64Url(sealed.substr(20), point));
    point.resize(kPointSize);
    EXPECT_TRUE(crypto->agree(kPem, point, agreed));
    EXPECT_EQ(secret, hex(agreed));
    EXPECT_TRUE(DeriveMessageKey(*crypto, {kPem, point, point, kId}, sealed.substr(0, 2), key));
    EXPECT_EQ(message_key, hex(key));
  }
  EXPECT_TRUE(DerivePairKey(*crypto, kKeyText, key));
  EXPECT_EQ("c184dbb57fd634d3c12bee791d112cbf274070560d68c01e20eeeaf36aa712cf", hex(key));
}

TEST_F(EncryptedParameters, AnyOtherTextIsRefused) {
  for (const std::string sealed : {kSealedLine, kSealedKeyText, kLineByKeyText}) {
    for (std::size_t i = 0; i < sealed.size(); ++i) {
      std::string wrong = sealed;
      wrong[i] = wrong[i] == 'A' ? 'B' : 'A';
      EXPECT_EQ("", Open(wrong)) << wrong;
    }
    const std::string end(1, static_cast<char>(sealed.back() + 1));  // bits that are left over
    std::string other_alphabet = sealed;
    std::replace(other_alphabet.begin(), other_alphabet.end(), '_', '/');
    for (const std::string& wrong :
         {other_alphabet, sealed + "=", sealed + "A", sealed + std::string(1, '\0'), "." + sealed,
          " " + sealed, sealed.substr(0, sealed.size() - 4), sealed.substr(0, 10),
          sealed.substr(0, 3), sealed.substr(0, 2) + "." + sealed,
          sealed.substr(0, sealed.size() - 1) + end, sealed + std::string(3 << 20, 'A')}) {
      EXPECT_EQ("", Open(wrong)) << wrong.substr(0, 300);
    }
  }
  // What one form is for does not open as another.
  EXPECT_EQ("", Open("w" + std::string(kSealedLine + 1)));
  EXPECT_EQ("", Open("e" + std::string(kSealedKeyText + 1)));
  std::string line;
  for (const std::string& key :
       {std::string(kKeyText) + "A", std::string(), std::string(32, '+')}) {
    EXPECT_FALSE(OpenLineByKeyText(key, kLineByKeyText, kSent, line));
  }
  // Whole, but a key text that is too short.
  EXPECT_EQ("", Open("w1.f857ae4ed6e34e33.BHMQPsMLPM9X2q4I6TU0rvFEo1lAz2u7oSoM98vV1lpk2CyMmenTxF-S"
                     "RbqbJ5gsmuqOwduUsZxEeVlCwOsiqjK7Iz25DtFZEGg4AVI4QSw61pDYXihGypfMeNvmMNr35rly"
                     "2W5gBDeKPPVzVreJUAxI_OQg9IiE"));
  std::string short_text = "seven b";
  std::int64_t sent = 0;
  EXPECT_FALSE(TakeTime(short_text, sent));
  // The same key under another name.
  Store("0123456789abcdef", kSent);
  EXPECT_EQ("", Open("e1.0123456789abcdef" + std::string(kSealedLine + 19)));
  EXPECT_EQ("", Open("e1.../keys/f857ae4e" + std::string(kSealedLine + 19)));
  for (const std::string sealed : {kSealedLine, kSealedKeyText, kLineByKeyText}) {
    EXPECT_NE("", Open(sealed)) << "none of these was taken for it";
  }
}

TEST_F(EncryptedParameters, OnlyPointsOnTheCurveMakeAKey) {
  const CryptoModule* const crypto = OpenCryptoModule();
  ASSERT_NE(nullptr, crypto);
  std::string point;
  std::string secret;
  ASSERT_TRUE(crypto->public_point(kPem, point) && crypto->agree(kPem, point, secret));
  EXPECT_EQ(kSpki, Base64Url(SpkiOfPoint(point)));
  std::string beside = point;
  beside.back() = static_cast<char>(beside.back() ^ 1);
  std::string compressed = point.substr(0, 33);
  compressed[0] = 2;
  for (const std::string& wrong :
       {beside, compressed, point + '\0', std::string(1, '\0'), '\6' + point.substr(1),
        '\7' + point.substr(1), std::string(65, '\0'), '\4' + std::string(64, '\xff')}) {
    EXPECT_FALSE(crypto->agree(kPem, wrong, secret));
    EXPECT_EQ("", secret);
  }
}

TEST_F(EncryptedParameters, AKeyIsAcceptedForAWhileAfterTheNext) {
  root_.Configure("parameter_key_grace=600\n");
  constexpr std::int64_t kNext = kSent - 100000;
  Store("0123456789abcdef", kNext);
  const std::tuple<std::int64_t, bool, bool> rows[] = {
      {kNext, true, true},
      {kNext + 599999, true, true},
      {kNext - 600001, false, true},  // the clock was set
      {kNext + 600000, false, false},
  };
  std::string pem;
  for (const auto& [now, is_accepted, is_kept] : rows) {
    SCOPED_TRACE(now - kNext);
    EXPECT_EQ(is_accepted, ReadParameterKey(kId, now, pem));
    EXPECT_EQ(is_kept, fs::exists(KeyPath(kId)));
    EXPECT_TRUE(ReadParameterKey("0123456789abcdef", now, pem));
  }
  EXPECT_EQ("", Open(kSealedLine));
}

TEST_F(EncryptedParameters, TheNewestKeyIsTheCurrentOneWhateverTheClockSays) {
  Store(kId, WallClock() + 3600000);
  ParameterKey first;
  ParameterKey second;
  const std::string half = ParameterKeyDirectory() + "/.new-half";
  std::ofstream(half).flush();
  fs::last_write_time(half, fs::file_time_type::clock::now() - std::chrono::hours(2));
  ASSERT_TRUE(RotateParameterKeys(first) && RotateParameterKeys(second));
  EXPECT_FALSE(fs::exists(half)) << "which may hold a key";
  const std::vector<ParameterKey> keys = ParameterKeys(WallClock());
  ASSERT_EQ(3U, keys.size());
  EXPECT_EQ(second.id + first.id + kId, keys[0].id + keys[1].id + keys[2].id);
  EXPECT_EQ(0, keys[0].expires);
  EXPECT_EQ(keys[0].created + 86400000, keys[1].expires);
  EXPECT_EQ(fs::perms(0600), fs::status(KeyPath(second.id)).permissions());
}

TEST_F(EncryptedParameters, FilesThatCannotBeKeysAreLeftOut) {
  const std::tuple<std::string, unsigned, bool> rows[] = {
      {"created=-1\n", 0600, false},
      {"created=1s\n", 0600, false},
      {"created=1\n" + std::string(4096, '\n'), 0600, false},
      {"created=1\n", 0620, false},
      {"created=1\n", 0600, true},
  };
  for (const auto& [text, mode, is_key] : rows) {
    SCOPED_TRACE(text.substr(0, 12) + std::to_string(mode));
    LogCapture log;
    std::ofstream(KeyPath(kId)) << text;
    fs::permissions(KeyPath(kId), fs::perms(mode));
    EXPECT_EQ(is_key, !ParameterKeys(kSent).empty());
    EXPECT_EQ(is_key, !log.Has(kId));
  }
  LogCapture log;
  fs::rename(KeyPath(kId), KeyPath("../elsewhere"));
  Store("F857AE4ED6E34E33", 1);
  Store("f857ae4ed6e34e33.pem.old", 1);
  EXPECT_TRUE(ParameterKeys(kSent).empty() && log.lines().empty());
  fs::create_symlink(KeyPath("../elsewhere"), KeyPath(kId));
  EXPECT_TRUE(ParameterKeys(kSent).empty() && log.Has(kId));
}

TEST_F(EncryptedParameters, OneKeyIsMadeHoweverManyComeFirst) {
  fs::remove(KeyPath(kId));
  const int made = SumOfProcesses(8, [](int /*number*/) {
    ParameterKey key;
    return CurrentParameterKey(key) && fs::exists(KeyPath(key.id)) ? 1 : 0;
  });
  EXPECT_EQ(8, made);
  EXPECT_EQ(1U, ParameterKeys(WallClock()).size());
}

TEST_F(EncryptedParameters, MarksOfOldMessagesGo) {
  const auto exists = [](const std::string& name) { return fs::exists(Replays() + name); };
  const std::vector<std::string> over = {"1759999399-old", "1760086401-ahead", "other"};
  const std::vector<std::string> kept = {"1759999400-young", "1760086400-to-come"};
  const auto make = [](const std::string& name) { std::ofstream(Replays() + name).flush(); };
  ASSERT_TRUE(MarkMessage("first", kSent, kSent));
  std::for_each(kept.begin(), kept.end(), make);
  // The last sweep was some time ago, or under another clock.
  for (const int seconds : {-11, 3600}) {
    std::for_each(over.begin(), over.end(), make);
    const std::string number = std::to_string(seconds);
    EXPECT_TRUE(MarkMessage("second" + number, kSent, kSent));
    EXPECT_TRUE(std::all_of(over.begin(), over.end(), exists)) << "swept too soon";
    fs::last_write_time(Replays() + ".swept",
                        fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    EXPECT_TRUE(MarkMessage("third" + number, kSent, kSent));
    EXPECT_TRUE(std::none_of(over.begin(), over.end(), exists));
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), exists));
  }
  EXPECT_FALSE(MarkMessage("first", kSent, kSent));
}

TEST_F(EncryptedParameters, WhatCannotBeMarkedIsRefused) {
  LogCapture log;
  ASSERT_TRUE(MarkMessage("first", kSent, kSent));
  std::ofstream(Replays() + ".swept") << "xx";  // too many
  EXPECT_EQ("", Open(kSealedLine));
  EXPECT_EQ("", Open(kSealedLine));
  EXPECT_EQ(1U, log.lines().size()) << "of a flood";
  fs::remove_all(Replays());
  std::ofstream(Root() + "/run/orbo/replays").flush();
  EXPECT_EQ("", Open(kSealedLine));
  fs::remove(Root() + "/run/orbo/replays");
  EXPECT_NE("", Open(kSealedLine));
}

TEST_F(EncryptedParameters, OneProcessGetsNoMoreThanItsShareOfTheMarks) {
  LogCapture log;
  // How many are left of this second's, or of the next one's.
  const auto count_left = [](const std::string& name) {
    int count = 0;
    while (MarkMessage(name + std::to_string(count), kSent, kSent) ? ++count > 0 : count == 0) {
    }
    return count;
  };
  // Twice the number where a second ends meanwhile.
  EXPECT_LE(count_left("any"), 2 * 64);
  std::ofstream(Replays() + ".swept") << "x";  // many
  EXPECT_LE(count_left("few"), 2 * 3);
}

TEST_F(EncryptedParameters, ALineIsOpenedInPlace) {
  const struct {
    const char* line;  // "@" is the enciphered `inner`
    const char* inner;
    const char* opened;  // null for failure, "=" for the line as it was
  } rows[] = {
      {"a=1&b=%20x", "", "="},
      {"a=1&__cIpHeRtExT=@&c=3", "a=2&b=%26", "a=1&c=3&a=2&b=%26"},
      {"&&__cIpHeRtExT=@&", "a=2", "a=2"},
      {"__cIpHeRtExT=@", "", ""},
      {"__cIpHeRtOkEn=t&__cIpHeRtExT=%22@%22", "__cIpHeRtOkEn=1&a=2&", "a=2"},
      {"__cIpHeRtExT=%65\"", "", nullptr},
      {"a=__cIpHeRtExT&__cIpHeRtOkEn=t", "", "="},
      {"webapi={\"__cIpHeRtExT\":\"@\"}&__cIpHeRtOkEn=t", "a=2", "="},
      {"__cIpHeRtExT=@&__cIpHeRtExT=x", "a=2", nullptr},
      {"__cIpHeRtExT=@", "__cIpHeRtExT=x", nullptr},
      {"a=1&__cIpHeRtExT", "", nullptr},
      {"__cIpHeRtExT=&a=1", "", nullptr},
      {"__cIpHeRtExT=[1]", "", nullptr},
      {"__cIpHeRtExT=\"@", "a=2", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.line) + " with " + row.inner);
    std::string line = row.line;
    if (const std::size_t place = line.find('@'); place != std::string::npos) {
      line.replace(place, 1, Seal(row.inner, WallClock()));
    }
    const std::string before = line;
    EXPECT_EQ(row.opened != nullptr, OrboCgiDetectAndDecryptParamLine(line.data()) != 0);
    if (row.opened != nullptr) {
      EXPECT_EQ(std::string("=") == row.opened ? before : row.opened, line.c_str());
    }
  }
}

}  // namespace
}  // namespace ORBO
