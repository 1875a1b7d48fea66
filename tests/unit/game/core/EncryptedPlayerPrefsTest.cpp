// Verified progress entries: check texts, tampering, float value texts, first-run defaults
// and the key setting file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <limits>
#include <set>

#include "engine/prefs/PlayerPrefs.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/StoreKeys.h"
#include "unit/engine/prefs/PrefsTestSupport.h"

using engine::MemoryPrefsStore;
using engine::PlayerPrefs;
using engine::PrefType;
using game::EncryptedPlayerPrefs;
using game::StoreKeys;
using game::StoreKeySet;
using prefs_test::LogCapture;
using prefs_test::RecordingPrefsStore;
using prefs_test::TempDir;
using prefs_test::WriteFile;

namespace {

// An MD5 computed without the class under test.
std::string ReferenceMd5(const std::string& text) {
    // EVP_Digest sets length to the bytes it really wrote, 16 for MD5, so the loop below yields 32
    // hex digits however large the buffer is.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr), 1);
    std::string hex;
    // Room for two hex digits and the terminating zero that snprintf writes.
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        // The digits are lower case and zero-padded, so a byte of 0x0a gives "0a". Stored check
        // texts are compared exactly, so both points matter.
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

// Runs each test against an in-memory store with the built-in keys installed. The keys, the key
// source, the reported names and the installed store are static state that outlives a test, so
// SetUp and TearDown both reset it. Tests write through EncryptedPlayerPrefs and then inspect or
// alter the raw entries through the store member.
class EncryptedPlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source must be cleared before InstallKeys, which reads it. Otherwise a setting file
        // named by an earlier test could supply the keys, and ExpectedCheck, which assumes the
        // built-in ones, would disagree.
        EncryptedPlayerPrefs::SetKeySource({});
        EncryptedPlayerPrefs::InstallKeys();
        // A failed check is logged once per key name. Without this reset, a name reported by an
        // earlier test would stay silent here and break the tests that look for log lines.
        EncryptedPlayerPrefs::ForgetReportedChecks();
        PlayerPrefs::Install(&store);
    }
    void TearDown() override {
        // The store is a member of the fixture and is destroyed after TearDown, so it is
        // uninstalled first.
        PlayerPrefs::Install(nullptr);
        EncryptedPlayerPrefs::SetKeySource({});
        EncryptedPlayerPrefs::keys.clear();
    }

    // The check text the entry `key` should carry for this type tag and value text, built
    // from the built-in secrets and the key index the entry recorded.
    std::string ExpectedCheck(const std::string& key, const std::string& type,
                              const std::string& text) {
        // The index differs from write to write, so it is read back from the entry. A missing one
        // reads as -1 and fails the range checks below.
        const int index = store.GetInt(key + "_used_key", -1);
        // These are EXPECT and not ASSERT because ASSERT needs a function returning void. An index
        // out of range still cannot read past the list, since at() throws and the test then fails.
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 5);
        const StoreKeySet& secrets = StoreKeys::Default();
        // The hashed text is tag, private key, indexed key and value text joined by underscores,
        // so level = 3 ends in "_3" and starts with "int_". The entry's own name is not part of
        // it.
        return ReferenceMd5(type + "_" + secrets.privateKey + "_" + secrets.keys.at(index) + "_" +
                            text);
    }

    MemoryPrefsStore store;
};

// Checks the hash against fixed digests, independently of ReferenceMd5. The lengths matter: the
// empty text is padding alone, 62 characters leave no room for the padding in the first 64-byte
// block, and 80 characters already fill more than one block.
TEST_F(EncryptedPlayerPrefsTest, Md5MatchesTheRfc1321TestSuite) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : vectors)
        EXPECT_EQ(EncryptedPlayerPrefs::Md5(input), digest) << input;
}

// A write produces three entries: the value under its own name and type, the check text under
// "_encryption_check" and the key index under "_used_key". The raw entries are examined first,
// then the same values are read back through their checks.
TEST_F(EncryptedPlayerPrefsTest, EachWriteStoresTheValueAndItsCheckText) {
    EncryptedPlayerPrefs::SetInt("level", 3);
    EncryptedPlayerPrefs::SetInt("debt", -20);
    EncryptedPlayerPrefs::SetString("sound", "on");
    EncryptedPlayerPrefs::SetFloat("percent", 0.0f);

    EXPECT_EQ(store.GetInt("level"), 3);
    EXPECT_EQ(store.GetString("level_encryption_check"), ExpectedCheck("level", "int", "3"));
    EXPECT_EQ(store.GetString("debt_encryption_check"), ExpectedCheck("debt", "int", "-20"));
    EXPECT_EQ(store.GetString("sound"), "on");
    EXPECT_EQ(store.GetString("sound_encryption_check"), ExpectedCheck("sound", "string", "on"));
    EXPECT_EQ(store.TypeOf("percent"), PrefType::Float);
    // The value text of a float is its whole number of thousandths, so 0.0f is hashed as "0" and
    // not as "0.0" or "0.000".
    EXPECT_EQ(store.GetString("percent_encryption_check"), ExpectedCheck("percent", "float", "0"));
    EXPECT_EQ(store.TypeOf("percent_used_key"), PrefType::Int);

    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), 3);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("debt", 1), -20);
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("sound"), "on");
    // The default differs from the stored value, so a read that failed its check would show up as
    // 5.
    EXPECT_EQ(EncryptedPlayerPrefs::GetFloat("percent", 5.0f), 0.0f);
}

// Each case makes one change to a valid entry for level = 3, behind the back of the class, and the
// read must then give the caller's default. The changes cover the value, its stored type, the
// check text and the key index.
TEST_F(EncryptedPlayerPrefsTest, AnEntryChangedOutsideTheGameReadsAsTheDefault) {
    struct Tamper {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and get the store
        // as their argument.
        void (*apply)(MemoryPrefsStore&);
    };
    // The indices 5 and -1 lie just outside the five keys, and the largest int lies far outside.
    // They must fail the check without reading outside the list. A missing index is another matter
    // and counts as 0.
    const Tamper cases[] = {
        {"value changed", [](MemoryPrefsStore& s) { s.SetInt("level", 4); }},
        {"value rewritten as text", [](MemoryPrefsStore& s) { s.SetString("level", "3"); }},
        {"check in upper case",
         [](MemoryPrefsStore& s) {
             std::string c = s.GetString("level_encryption_check");
             // The cast to unsigned char keeps the argument of toupper in the range for which it
             // is defined, even where char is signed.
             for (char& ch : c)
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             s.SetString("level_encryption_check", c);
         }},
        {"check one digit off",
         [](MemoryPrefsStore& s) {
             std::string c = s.GetString("level_encryption_check");
             // Position 31 is the last of the 32 digits. Turning '0' into '1' and anything else
             // into '0' guarantees a different digit while the length stays right.
             c[31] = c[31] == '0' ? '1' : '0';
             s.SetString("level_encryption_check", c);
         }},
        {"check with a trailing space",
         [](MemoryPrefsStore& s) {
             s.SetString("level_encryption_check", s.GetString("level_encryption_check") + " ");
         }},
        {"check missing", [](MemoryPrefsStore& s) { s.DeleteKey("level_encryption_check"); }},
        {"check stored as an int",
         [](MemoryPrefsStore& s) { s.SetInt("level_encryption_check", 0); }},
        {"key index another one",
         [](MemoryPrefsStore& s) {
             // The remainder keeps the new index within 0 to 4, so index 4 becomes 0. The index is
             // valid but selects a key that the check was not made with.
             s.SetInt("level_used_key", (s.GetInt("level_used_key") + 1) % 5);
         }},
        {"key index 5", [](MemoryPrefsStore& s) { s.SetInt("level_used_key", 5); }},
        {"key index -1", [](MemoryPrefsStore& s) { s.SetInt("level_used_key", -1); }},
        {"key index huge",
         [](MemoryPrefsStore& s) { s.SetInt("level_used_key", std::numeric_limits<int>::max()); }},
    };
    for (const Tamper& t : cases) {
        SCOPED_TRACE(t.what);
        // Removes what the previous case altered, so that no change carries over.
        store.DeleteAll();
        EncryptedPlayerPrefs::SetInt("level", 3);
        // Proves that the entry passes before the change; otherwise the default below could have
        // another cause.
        ASSERT_EQ(EncryptedPlayerPrefs::GetInt("level"), 3);
        t.apply(store);
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), 0);
        // The default 7 is neither the written 3 nor the altered 4, so it can only come from the
        // failed check.
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level", 7), 7);
        EXPECT_TRUE(EncryptedPlayerPrefs::HasKey("level")) << "a failed read repairs nothing";
    }
}

// Breaks three entries in different ways, then checks that reading reports each name once and that
// the log lines give away no value, check text or key.
TEST_F(EncryptedPlayerPrefsTest, AFailedCheckIsLoggedOncePerKeyByNameOnly) {
    using Check = EncryptedPlayerPrefs::Check;
    EncryptedPlayerPrefs::SetInt("level", 12345);
    EncryptedPlayerPrefs::SetString("sound", "on");
    EncryptedPlayerPrefs::SetInt("coin", 250);
    store.SetInt("level", 54321);
    // This text has the right length and only valid hex digits, so the comparison itself has to
    // reject it.
    store.SetString("sound_encryption_check", std::string(32, 'a'));
    store.DeleteKey("coin");  // only its companions are left
    const std::string levelCheck = store.GetString("level_encryption_check");

    LogCapture log;
    // VerifyInt tells three outcomes apart. An entry whose value is gone but whose companions
    // remain has failed, while a name with no entries at all is merely missing.
    EXPECT_EQ(EncryptedPlayerPrefs::VerifyInt("level"), Check::failed);
    EXPECT_EQ(EncryptedPlayerPrefs::VerifyInt("coin"), Check::failed);
    EXPECT_EQ(EncryptedPlayerPrefs::VerifyInt("game_count"), Check::missing);
    EXPECT_TRUE(log.lines.empty()) << "VerifyInt is quiet";

    // Three rounds make nine failing reads, three for each of the broken names, yet only three
    // lines may appear. The two names that were never written return their defaults without a
    // line.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level", 7), 7);
        EXPECT_EQ(EncryptedPlayerPrefs::GetString("sound"), "");
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("coin"), 0);
        EXPECT_EQ(EncryptedPlayerPrefs::GetFloat("percent", 1.0f), 1.0f);  // never written
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("game_count"), 0);          // never written
    }
    ASSERT_EQ(log.lines.size(), 3u) << testing::PrintToString(log.lines);
    for (const char* key : {"'level'", "'sound'", "'coin'"})
        EXPECT_TRUE(log.Find({key, "fails its check"})) << key;
    const StoreKeySet& secrets = StoreKeys::Default();
    for (const std::string& line : log.lines) {
        // Both the written and the altered number are searched for, along with the stored check
        // text, so neither side of the comparison may reach the log.
        for (const std::string& secret : {std::string("12345"), std::string("54321"),
                                          std::string("250"), levelCheck, secrets.privateKey})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        for (const std::string& key : secrets.keys) EXPECT_EQ(line.find(key), std::string::npos);
    }

    // A good read logs nothing, and a repaired entry passes again.
    EncryptedPlayerPrefs::SetInt("level", 4);
    EXPECT_EQ(EncryptedPlayerPrefs::VerifyInt("level"), Check::passed);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), 4);
    // The count is still three, so neither the repairing write nor the passing reads added a line.
    EXPECT_EQ(log.lines.size(), 3u);
}

// A write records whichever index it picked, so the check is rebuilt by hand with keys[0] before
// the index entry is deleted. The read passes only if the absent index is taken as 0.
TEST_F(EncryptedPlayerPrefsTest, AMissingKeyIndexMeansIndexZero) {
    EncryptedPlayerPrefs::SetString("sound", "on");
    const std::string zeroCheck = ReferenceMd5("string_" + StoreKeys::Default().privateKey + "_" +
                                               StoreKeys::Default().keys[0] + "_on");
    store.SetString("sound_encryption_check", zeroCheck);
    store.DeleteKey("sound_used_key");
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("sound", "off"), "on");
}

// The getter supplies its own type tag when it checks an entry, so a value written by one setter
// cannot be read by the getter of another type. Each mismatch gives the default.
TEST_F(EncryptedPlayerPrefsTest, AReadWithAnotherTypeFailsItsCheck) {
    EncryptedPlayerPrefs::SetInt("coin", 100);
    EncryptedPlayerPrefs::SetString("sound", "on");
    EncryptedPlayerPrefs::SetFloat("percent", 0.0f);
    EXPECT_EQ(EncryptedPlayerPrefs::GetFloat("coin", 2.5f), 2.5f);
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("coin", "none"), "none");
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("sound", 9), 9);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("percent", 9), 9);
    // Same value text, other tag: the tag is part of the check.
    EncryptedPlayerPrefs::SetString("zero", "0");
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("zero", 9), 9);
}

// The text is the value times 1000, rounded down: 0.0009 gives 0.9 and so "0", while -0.0004 gives
// -0.4 and so "-1". From ten million on it has an exponent and at most seven significant digits,
// so 12345.678 becomes "1.234568E+07". A product beyond the float range, as for 3.4e38, becomes
// "Infinity".
TEST_F(EncryptedPlayerPrefsTest, FloatValueTextsFollowTheScaledWholeNumber) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.0004f, "0"},
        {0.0009f, "0"},
        {-0.0004f, "-1"},
        {1.5f, "1500"},
        {-2.25f, "-2250"},
        {9999.999f, "9999999"},
        {10000.0f, "1E+07"},
        {12345.678f, "1.234568E+07"},
        {-12345.678f, "-1.234568E+07"},
        {16777.215f, "1.677722E+07"},
        {99999.995f, "9.999999E+07"},
        {1e30f, "1E+33"},
        {3.4e35f, "3.4E+38"},
        {3.4e38f, "Infinity"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(testing::Message() << value << " -> " << text);
        EncryptedPlayerPrefs::SetFloat("percent", value);
        EXPECT_EQ(store.GetString("percent_encryption_check"),
                  ExpectedCheck("percent", "float", text));
        // The entry holds the unscaled float, so the read returns the exact input although the
        // check covers only the scaled text.
        EXPECT_EQ(EncryptedPlayerPrefs::GetFloat("percent", 42.0f), value);
    }
    // NaN cannot be stored, but its value text is still defined.
    EncryptedPlayerPrefs::SaveEncryption("nan", "float", "NaN");
    // SaveEncryption was given the tag and text directly and wrote the companions alone, which is
    // all that ExpectedCheck needs.
    EXPECT_EQ(store.GetString("nan_encryption_check"), ExpectedCheck("nan", "float", "NaN"));
}

TEST_F(EncryptedPlayerPrefsTest, FloatsWithTheSameScaledWholeNumberShareACheck) {
    EncryptedPlayerPrefs::SetFloat("percent", 0.0004f);
    store.SetFloat("percent", 0.0009f);
    EXPECT_EQ(EncryptedPlayerPrefs::GetFloat("percent", -1.0f), 0.0009f);
    store.SetFloat("percent", 0.0011f);
    EXPECT_EQ(EncryptedPlayerPrefs::GetFloat("percent", -1.0f), -1.0f);
}

// The check depends on type, value text and key index but not on the entry's name. All three
// entries of coin are copied to skin, and the copy reads as 100.
TEST_F(EncryptedPlayerPrefsTest, CompanionsCopiedToAnotherNamePass) {
    EncryptedPlayerPrefs::SetInt("coin", 100);
    store.SetInt("skin", 100);
    store.SetString("skin_encryption_check", store.GetString("coin_encryption_check"));
    store.SetInt("skin_used_key", store.GetInt("coin_used_key"));
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("skin", -1), 100);
}

// Writes the same value repeatedly and collects the recorded indices and check texts. The choice
// is not predictable, so the test asks for more than one distinct index and not for all five.
TEST_F(EncryptedPlayerPrefsTest, EveryWritePicksItsKeyIndexAfresh) {
    std::set<int> indices;
    std::set<std::string> checks;
    for (int i = 0; i < 200; ++i) {
        EncryptedPlayerPrefs::SetString("sound", "on");
        indices.insert(store.GetInt("sound_used_key", -1));
        checks.insert(store.GetString("sound_encryption_check"));
        ASSERT_EQ(EncryptedPlayerPrefs::GetString("sound"), "on");
    }
    EXPECT_GT(indices.size(), 1u);
    // With tag and value text fixed, the check varies only with the key, so there must be exactly
    // one distinct check text for each index seen.
    EXPECT_EQ(checks.size(), indices.size());
    // A std::set is ordered, so its first and last elements are the smallest and largest index. A
    // write without an index would show here as -1.
    EXPECT_GE(*indices.begin(), 0);
    EXPECT_LE(*indices.rbegin(), 4);
}

// Deleting a verified entry must take its companions along. If they stayed behind, the name would
// count as failed and no longer as missing.
TEST_F(EncryptedPlayerPrefsTest, DeleteKeyRemovesTheValueAndBothCompanions) {
    EncryptedPlayerPrefs::SetInt("coin", 100);
    EncryptedPlayerPrefs::SetInt("skin", 2);
    store.SetInt("plain", 1);
    EXPECT_TRUE(EncryptedPlayerPrefs::HasKey("plain")) << "HasKey looks at the value entry only";
    EncryptedPlayerPrefs::DeleteKey("coin");
    EXPECT_FALSE(EncryptedPlayerPrefs::HasKey("coin"));
    EXPECT_FALSE(store.HasKey("coin_encryption_check"));
    EXPECT_FALSE(store.HasKey("coin_used_key"));
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("coin", 5), 5);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("skin"), 2);
}

// Compares the complete sequence of writes, not just the final values. A verified entry must
// appear as value, check text, key index, in that order.
TEST_F(EncryptedPlayerPrefsTest, FirstRunDefaultsAreWrittenInOrder) {
    RecordingPrefsStore recording;
    PlayerPrefs::Install(&recording);
    EncryptedPlayerPrefs::WriteFirstRunDefaults();

    using W = RecordingPrefsStore::Write;
    std::vector<W> expected;
    // Adds the three writes that one verified entry causes; only the type of the value itself
    // varies.
    auto verified = [&](const std::string& name, PrefType type) {
        expected.push_back({name, type});
        expected.push_back({name + "_encryption_check", PrefType::String});
        expected.push_back({name + "_used_key", PrefType::Int});
    };
    verified("tut", PrefType::Int);
    verified("game_count", PrefType::Int);
    verified("level", PrefType::Int);
    verified("vibration", PrefType::String);
    verified("sound", PrefType::String);
    verified("skin", PrefType::Int);
    verified("coin", PrefType::Int);
    verified("percent", PrefType::Float);
    for (int i = 0; i < 25; ++i) verified("skin_" + std::to_string(i), PrefType::Int);
    // skin_0 is written twice: the loop above writes it with the other skins, then this write
    // leaves it at 1. The value checks below therefore expect 1 for skin_0 and 0 for skins 1 to
    // 24.
    verified("skin_0", PrefType::Int);
    // enemy is a plain entry, so it accounts for one write and has no companions.
    expected.push_back({"enemy", PrefType::Int});
    EXPECT_EQ(recording.writes, expected);

    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("game_count"), 1);
    // The default -1 tells a stored 0 from an absent or failing entry, which a default of 0 would
    // hide.
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level", -1), 0);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("tut", -1), 0);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("coin"), 100);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("skin", -1), 0);
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("sound"), "on");
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("vibration"), "on");
    EXPECT_EQ(EncryptedPlayerPrefs::GetFloat("percent", -1.0f), 0.0f);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("skin_0"), 1);
    for (int i = 1; i < 25; ++i)
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("skin_" + std::to_string(i), -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("enemy"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("enemy_encryption_check"));
}

// Writes two valid entries and then takes the keys away. Reads must give defaults although the
// entries are intact, and writes must change nothing, because a value stored without its matching
// check would fail later.
TEST_F(EncryptedPlayerPrefsTest, WithoutKeysReadsGiveDefaultsAndWritesAreRefused) {
    EncryptedPlayerPrefs::SetInt("level", 3);
    EncryptedPlayerPrefs::SetString("sound", "on");
    EncryptedPlayerPrefs::keys.clear();

    LogCapture log;
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), 0);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level", 7), 7);
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("sound"), "");
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("sound", "on"), "on");

    EncryptedPlayerPrefs::SetInt("level", 8);
    EncryptedPlayerPrefs::WriteFirstRunDefaults();
    EXPECT_EQ(store.GetInt("level"), 3) << "a refused write leaves the old entry whole";
    EXPECT_FALSE(store.HasKey("game_count"));
    // Even the plain enemy entry is absent, so the first-run defaults are skipped as a whole when
    // there are no keys.
    EXPECT_FALSE(store.HasKey("enemy"));
    EXPECT_TRUE(log.Find({"level", "not installed"}));

    EncryptedPlayerPrefs::InstallKeys();
    // The same keys are back and the old entry was never touched, so it passes again.
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), 3);
}

// Starts from two wrong keys so that appending would show: the result must be exactly the built-in
// list, with neither of them left.
TEST_F(EncryptedPlayerPrefsTest, InstallKeysReplacesTheSetWithAFreshCopy) {
    EncryptedPlayerPrefs::keys.assign(2, "AAAAAAA");
    EncryptedPlayerPrefs::InstallKeys();
    EXPECT_EQ(EncryptedPlayerPrefs::keys, StoreKeys::Default().keys);
}

// --- The key setting file -------------------------------------------------------------

TEST(StoreKeysTest, TheShippedFileHoldsTheBuiltInValues) {
    // The file is found through a source directory set by the build. The test ties it to the
    // built-in set, so a change to one has to be made in the other as well.
    const auto result = StoreKeys::Load(POPFILL_SOURCE_DIR "/assets/config/store_keys.json");
    ASSERT_TRUE(result.values) << result.error;
    EXPECT_EQ(*result.values, StoreKeys::Default());
}

// The private key has 16 lower-case letters or digits, and there are five keys of seven letters or
// digits. MatchesRegex must match the whole text, so the lengths are exact.
TEST(StoreKeysTest, BuiltInValuesHaveTheirFixedForms) {
    const StoreKeySet& set = StoreKeys::Default();
    EXPECT_THAT(set.privateKey, ::testing::MatchesRegex("[a-z0-9]{16}"));
    ASSERT_EQ(set.keys.size(), 5u);
    for (const std::string& k : set.keys) EXPECT_THAT(k, ::testing::MatchesRegex("[A-Za-z0-9]{7}"));
}

// Secret-looking texts that appear in the broken files; no log line may repeat them.
constexpr const char* kFilePrivate = "q1w2e3r4t5y6u7i8";
constexpr const char* kFileKey = "Zx9Cv8B";

// Each case breaks one rule and keeps the rest valid where it can, so the reported problem has a
// single cause. Load must return no values and a matching error; LoadOrDefault must log one line
// and return the built-in set.
TEST(StoreKeysTest, ABrokenFileIsReportedWithoutItsValuesAndTheBuiltInsAreUsed) {
    const std::string priv = std::string("\"privateKey\": \"") + kFilePrivate + "\"";
    const std::string five =
        std::string("[\"") + kFileKey + "\", \"Ab12Cd3\", \"Ef45Gh6\", \"Ij78Kl9\", \"Mn01Op2\"]";
    struct Case {
        const char* what;
        std::optional<std::string> content;  // nullopt: no file at all
        const char* problem;                 // part of the expected message
    };
    // The expected fragments follow from the content: 16 characters plus an "x" make "17
    // characters", and the six-character "Ab12Cd" is the second key, so it is named "keys"[1],
    // counted from zero.
    const Case cases[] = {
        {"missing file", std::nullopt, "cannot read"},
        {"cut short", "{" + priv + ", \"keys\": [\"" + kFileKey, "not valid JSON"},
        {"not an object", "[\"" + std::string(kFilePrivate) + "\"]", "not a JSON object"},
        {"no private key", "{\"keys\": " + five + "}", "\"privateKey\" is missing"},
        {"private key too long",
         std::string("{\"privateKey\": \"") + kFilePrivate + "x\", \"keys\": " + five + "}",
         "17 characters"},
        {"private key upper case", "{\"privateKey\": \"Q1k6n8w0j8s9a6a5\", \"keys\": " + five + "}",
         "another kind"},
        {"private key a number", "{\"privateKey\": 1234567890123456, \"keys\": " + five + "}",
         "not a string"},
        {"four keys",
         "{" + priv + ", \"keys\": [\"" + kFileKey + "\", \"Ab12Cd3\", \"Ef45Gh6\", \"Ij78Kl9\"]}",
         "holds 4"},
        {"short key",
         "{" + priv + ", \"keys\": [\"" + kFileKey +
             "\", \"Ab12Cd\", \"Ef45Gh6\", \"Ij78Kl9\", \"Mn01Op2\"]}",
         "\"keys\"[1]"},
        {"key with a dash",
         "{" + priv + ", \"keys\": [\"" + kFileKey +
             "\", \"Ab12Cd3\", \"Ef-5Gh6\", \"Ij78Kl9\", \"Mn01Op2\"]}",
         "another kind"},
        {"keys not a list", "{" + priv + ", \"keys\": \"" + kFileKey + "\"}", "not an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case ensures that the missing-file case does not find a file
        // left by another.
        TempDir dir;
        const auto file = dir / "store_keys.json";
        if (c.content) WriteFile(file, *c.content);

        const auto result = StoreKeys::Load(file);
        EXPECT_FALSE(result.values);
        EXPECT_THAT(result.error, ::testing::HasSubstr(c.problem));

        // Capture starts after the direct Load call, so the single line expected below belongs to
        // LoadOrDefault.
        LogCapture log;
        EXPECT_EQ(StoreKeys::LoadOrDefault(file), StoreKeys::Default());
        ASSERT_EQ(log.lines.size(), 1u);
        const std::string& line = log.lines[0];
        EXPECT_THAT(line, ::testing::HasSubstr(file.string()));
        EXPECT_THAT(line, ::testing::HasSubstr(c.problem));
        // The line may name the file and the problem but must repeat neither the texts from the
        // file nor the built-in ones.
        for (const std::string& secret :
             {std::string(kFilePrivate), std::string(kFileKey), StoreKeys::Default().privateKey,
              StoreKeys::Default().keys[0]}) {
            EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr(secret)));
        }
    }
}

// Uses a valid file first and then a broken one. SetKeySource only names the file; the keys change
// when InstallKeys runs, so each change of source is followed by that call.
TEST_F(EncryptedPlayerPrefsTest, KeysComeFromTheConfiguredSettingFile) {
    TempDir dir;
    const auto file = dir / "store_keys.json";
    const std::vector<std::string> fileKeys = {"Ab12Cd3", "Ef45Gh6", "Ij78Kl9", "Mn01Op2",
                                               "Qr34St5"};
    WriteFile(
        file,
        std::string("{\"privateKey\": \"") + kFilePrivate +
            "\", \"keys\": [\"Ab12Cd3\", \"Ef45Gh6\", \"Ij78Kl9\", \"Mn01Op2\", \"Qr34St5\"]}");
    EncryptedPlayerPrefs::SetKeySource(file);
    EncryptedPlayerPrefs::InstallKeys();
    EXPECT_EQ(EncryptedPlayerPrefs::keys, fileKeys);
    EncryptedPlayerPrefs::SetInt("level", 3);
    const int index = store.GetInt("level_used_key");
    // Hashes directly instead of calling ExpectedCheck, which uses the built-in set. Here both the
    // private key and the indexed key must come from the file.
    EXPECT_EQ(store.GetString("level_encryption_check"),
              ReferenceMd5(std::string("int_") + kFilePrivate + "_" + fileKeys.at(index) + "_3"));

    // A broken file falls back to the built-in keys, so progress saved under them still reads.
    EncryptedPlayerPrefs::SetKeySource({});
    EncryptedPlayerPrefs::InstallKeys();
    EncryptedPlayerPrefs::SetInt("coin", 100);
    WriteFile(file, "{");
    LogCapture log;
    EncryptedPlayerPrefs::SetKeySource(file);
    EncryptedPlayerPrefs::InstallKeys();
    // coin was saved under the built-in keys, so it reads as 100 only if the unreadable file led
    // back to them.
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("coin"), 100);
    EXPECT_TRUE(log.Find({"store keys", file.string()}));
}

}  // namespace
