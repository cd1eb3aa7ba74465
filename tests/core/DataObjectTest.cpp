// The configuration object over real "ConfigEN.ini" files in a temporary
// program directory.
#include <gtest/gtest.h>

#include "DataObject.h"
#include "DesCipher.h"
#include "TestEnvironment.h"
#include "WideSysUtils.h"

namespace {

const char kHostHex[] = "4AEDE0F4AE75305F7961E52F29F9F673449297B219F8C09B";  // "translate.google.com"

// Each test gets a fresh TempDir as the program directory. WriteConfig replaces the whole file
// with an [Option] section and the given lines, Load builds a new TDataObject each time so the
// file is read afresh, and Saved returns the file's raw bytes.
class DataObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWideSysUtils(); }
  void WriteConfig(const std::string& option) { WriteFileBytes(dir.File(L"ConfigEN.ini"), "[Option]\r\n" + option); }
  TOwn<TDataObject> Load() { return Make<TDataObject>(dir.Path()); }
  std::string Saved() const { return ReadFileBytes(dir.File(L"ConfigEN.ini")); }
  TempDir dir;
};

// The values held when the file or a key is missing or unreadable; loads that should fall back are
// checked against these.
void ExpectDefaults(const TDataObject& config) {
  EXPECT_EQ(config.TimeOut, 15);
  EXPECT_EQ(config.TranslateMode, 1);
  EXPECT_EQ(config.SendMessageMode, 1);
  EXPECT_EQ(config.TransMothed, "translate.google.com");
  EXPECT_EQ(config.SendIndex, 0);
  EXPECT_EQ(config.RecvIndex, 2);
  EXPECT_EQ(config.LangIndex, 0);
}

}  // namespace

TEST_F(DataObjectTest, AMissingFileGivesTheDefaultsAndTheFirstSaveWritesEveryKeyInOrder) {
  const auto config = Load();
  ExpectDefaults(*config);
  EXPECT_EQ(config->IniPath(), dir.File(L"ConfigEN.ini"));
  EXPECT_FALSE(WideFileExists(config->IniPath()));  // loading creates nothing

  config->SaveConfig();
  // The first save writes every key, changed or not, in a fixed order with CRLF line ends;
  // TransMothed is written as hex text and not as the plain host.
  EXPECT_EQ(Saved(), std::string("[Option]\r\nTimeOut=15\r\nTranslateMode=1\r\nSendMessageMode=1\r\nTransMothed=") +
                         kHostHex + "\r\nSendIndex=0\r\nRecvIndex=2\r\nLangIndex=0\r\n");
  ExpectDefaults(*Load());
}

TEST_F(DataObjectTest, ReadsIntegersByTheIniRule) {
  struct Case {
    const char* value;
    int timeOut;
  };
  // Integers take a 0x, 0X or $ hex prefix, so "0x1E" and "$1E" both give 30. Text that is not a
  // number, an empty value or a bare "0x" falls back to 15, and a negative value is kept.
  const Case cases[] = {{"0x1E", 30}, {"$1E", 30}, {"0X1e", 30}, {"30", 30},
                        {"abc", 15},  {"", 15},    {"0x", 15},   {"-2", -2}};
  for (const Case& c : cases) {
    WriteConfig(std::string("TimeOut=") + c.value + "\r\n");
    EXPECT_EQ(Load()->TimeOut, c.timeOut) << c.value;
  }
  // None of these values is clamped: 4, 7, 5 and -1 are taken as written, "$10" is hex 16, and the
  // absent TimeOut stays 15.
  WriteConfig("TranslateMode=4\r\nSendMessageMode=$10\r\nSendIndex=-1\r\nRecvIndex=7\r\nLangIndex=5\r\n");
  const auto config = Load();
  EXPECT_EQ(config->TimeOut, 15);
  EXPECT_EQ(config->TranslateMode, 4);
  EXPECT_EQ(config->SendMessageMode, 16);
  EXPECT_EQ(config->SendIndex, -1);
  EXPECT_EQ(config->RecvIndex, 7);
  EXPECT_EQ(config->LangIndex, 5);
}

TEST_F(DataObjectTest, DeciphersTransMothedOfEitherCaseAndDefaultsAnEmptyOne) {
  WriteConfig("TransMothed=" + EncipherToHexText("example.org", "tarnwick1987") + "\r\n");
  EXPECT_EQ(Load()->TransMothed, "example.org");
  // Hex text is accepted in lower case as well as upper case.
  WriteConfig("TransMothed=" + LowerCase(EncipherToHexText("example.org", "tarnwick1987")) + "\r\n");
  EXPECT_EQ(Load()->TransMothed, "example.org");
  // An empty value falls back to the default host without disturbing the key after it.
  WriteConfig("TransMothed=\r\nTimeOut=9\r\n");
  EXPECT_EQ(Load()->TransMothed, "translate.google.com");
  // Text that deciphers to nothing but zero bytes counts as empty too.
  const TDesBlock zeros{};
  const TDesBlock cipher = CryptBlock(BuildRoundKeys({'t', 'a', 'r', 'n', 'w', 'i', 'c', 'k'}), dmEncipher, zeros);
  WriteConfig("TransMothed=" + BinToHex(cipher.data(), cipher.size()) + "\r\n");
  EXPECT_EQ(Load()->TransMothed, "translate.google.com");
}

TEST_F(DataObjectTest, ANonHexTransMothedStopsTheLoad) {
  // Bad hex raises out of the constructor, so the whole load is lost, even the valid TimeOut
  // written before it.
  WriteConfig("TimeOut=20\r\nTransMothed=zz\r\n");
  try {
    Load();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), L"Error: not a Hex String");
  }
}

TEST_F(DataObjectTest, SaveWritesChangedValuesAndNoChoiceAsMinusOne) {
  // A key the object does not know is kept through a save, and TimeOut, read from hex 0x1E, is
  // written back as decimal 30.
  WriteConfig("TimeOut=0x1E\r\nOther=kept\r\n");
  const auto config = Load();
  config->SendIndex = -1;
  config->RecvIndex = -1;
  config->TransMothed = "example.org";
  config->SaveConfig();

  const std::string saved = Saved();
  EXPECT_NE(saved.find("TimeOut=30\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Other=kept\r\n"), std::string::npos) << saved;
  // The index value -1 is written literally and reads back as -1.
  EXPECT_NE(saved.find("SendIndex=-1\r\nRecvIndex=-1\r\nLangIndex=0\r\n"), std::string::npos) << saved;
  const auto reloaded = Load();
  EXPECT_EQ(reloaded->SendIndex, -1);
  EXPECT_EQ(reloaded->RecvIndex, -1);
  EXPECT_EQ(reloaded->TimeOut, 30);
  EXPECT_EQ(reloaded->TransMothed, "example.org");
}

TEST_F(DataObjectTest, ARefusedWriteRaisesTheFileName) {
  // A folder in the file's place: the system refuses every write.
  ASSERT_TRUE(CreateDirectoryW(dir.File(L"ConfigEN.ini").c_str(), nullptr));
  // Loading still succeeds with the defaults; only the save raises EIniFileException, and its
  // message names the full path.
  const auto config = Load();
  ExpectDefaults(*config);
  try {
    config->SaveConfig();
    ADD_FAILURE() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), L"Unable to write to " + dir.File(L"ConfigEN.ini"));
  }
}

TEST_F(DataObjectTest, AProgramDirectoryOutsideTheCodePageKeepsItsSettingsInAnEightBitFile) {
  // Requires ANSI code page 1252, which cannot represent the Chinese characters of the folder name
  // but does hold the 8-bit character "\xF4".
  ASSERT_EQ(GetACP(), 1252u);
  const std::wstring chinese = dir.File(L"\x4E2D\x6587 caf\x00E9\\");
  ASSERT_TRUE(CreateDirectoryW(chinese.c_str(), nullptr));
  const auto config = Make<TDataObject>(chinese);
  config->LangIndex = 1;
  config->TransMothed = "h\xF4te";
  config->SaveConfig();

  const std::string bytes = ReadFileBytes(chinese + L"ConfigEN.ini");
  // Even with a path outside the code page, the file is written as 8-bit text and the byte "\xF4"
  // reads back unchanged.
  EXPECT_EQ(bytes.substr(0, 10), "[Option]\r\n");  // no byte-order mark: 8-bit text
  EXPECT_NE(bytes.find("LangIndex=1\r\n"), std::string::npos);
  const auto reloaded = Make<TDataObject>(chinese);
  EXPECT_EQ(reloaded->LangIndex, 1);
  EXPECT_EQ(reloaded->TransMothed, "h\xF4te");
}

TEST_F(DataObjectTest, DefaultsToTheProgramDirectory) {
  const auto config = Make<TDataObject>();
  // Without a directory argument, the file sits in the executable's folder, taken from parameter
  // 0.
  EXPECT_EQ(config->IniPath(), WideExtractFilePath(WideParamStr(0)) + L"ConfigEN.ini");
}
