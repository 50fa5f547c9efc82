/*
 * Checks the digest class against published vectors, the random source for its refusals and
 * output, and the UTF-16 string helpers. A digest goes through init, one or more execute calls and
 * a getResult that finishes it; only another init makes the object usable again. The string
 * functions replace their output, which is why several tests start from a "stale" value.
 */
#include "kesto/util/Hash.h"
#include "kesto/util/Rand.h"
#include "kesto/util/StringUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace hash_rand_string_test {

namespace {

std::string hexOf(const uint8_t* bytes, uint32_t length)
{
    std::string out;
    // Two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (uint32_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

const uint8_t* bytesOf(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// Runs one whole digest and returns it as hex text. A failing step returns its name instead, so a
// mismatch in a test shows where it stopped. The hex text is made while calc still exists, so the
// caller never holds its result pointer.
std::string digest(int type, bool hmac, const char* key, const char* data)
{
    util::hash::Calcurator calc(type, hmac);
    const int32_t keyLength = key ? static_cast<int32_t>(std::char_traits<char>::length(key)) : 0;
    if (calc.init(key ? bytesOf(key) : nullptr, keyLength) != 0)
        return "init failed";
    if (calc.execute(bytesOf(data), static_cast<int32_t>(std::char_traits<char>::length(data))) != 0)
        return "execute failed";
    const uint8_t* result = calc.getResult();
    return result ? hexOf(result, calc.getLength()) : "no result";
}

// RFC 1321 and FIPS 180-4 ("abc"), RFC 2202 and RFC 4231 (key "Jefe").
TEST(Hash, PublishedVectors)
{
    const struct {
        int type;
        bool hmac;
        const char* expected;
    } cases[] = {
        {util::hash::MD5, false, "900150983cd24fb0d6963f7d28e17f72"},
        {util::hash::SHA1, false, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {util::hash::SHA256, false, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {util::hash::SHA384, false, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {util::hash::SHA512, false, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {util::hash::MD5, true, "750c783e6ab0b503eaa86e310a5db738"},
        {util::hash::SHA1, true, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {util::hash::SHA256, true, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {util::hash::SHA384, true, "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},
        {util::hash::SHA512, true, "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
    };
    for (const auto& c : cases) {
        // The keyed rows share one key and message, the plain rows hash "abc"; expected values
        // have to match these inputs.
        const char* data = c.hmac ? "what do ya want for nothing?" : "abc";
        EXPECT_EQ(digest(c.type, c.hmac, c.hmac ? "Jefe" : nullptr, data), c.expected)
            << c.type << " hmac " << c.hmac;
    }
}

TEST(Hash, AnyOtherTypeIsSha512)
{
    util::hash::Calcurator calc(7, false);
    // The length follows from the type alone and is known before init: 64 bytes, as for SHA-512.
    EXPECT_EQ(calc.getLength(), 64u);
    EXPECT_EQ(digest(7, false, nullptr, "abc"), digest(util::hash::SHA512, false, nullptr, "abc"));
}

TEST(Hash, KeyRulesAndCallOrder)
{
    // A plain digest ignores a key.
    EXPECT_EQ(digest(util::hash::SHA256, false, "ignored", "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    util::hash::Calcurator hmac(util::hash::SHA1, true);
    // A keyed digest needs a key of at least one byte; a null pointer and a zero length are both
    // refused.
    EXPECT_EQ(hmac.init(nullptr, 0), -2);
    EXPECT_EQ(hmac.init(bytesOf("k"), 0), -2);

    util::hash::Calcurator calc(util::hash::MD5, false);
    EXPECT_EQ(calc.getResult(), nullptr) << "no digest runs before init";
    ASSERT_EQ(calc.init(nullptr, 0), 0);
    // Refused input does not disturb the running digest: the two pieces fed next still give the
    // digest of "abc".
    EXPECT_EQ(calc.execute(bytesOf("a"), 0), -2);
    EXPECT_EQ(calc.execute(nullptr, 3), -2);
    // Data may come in pieces: "ab" and then "c" equal "abc" in one call.
    ASSERT_EQ(calc.execute(bytesOf("ab"), 2), 0);
    ASSERT_EQ(calc.execute(bytesOf("c"), 1), 0);
    const uint8_t* first = calc.getResult();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(hexOf(first, 16), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(calc.getResult(), nullptr) << "a finished digest cannot finish again";
    // After getResult the object takes no more data and answers -3 until init starts a new digest.
    EXPECT_EQ(calc.execute(bytesOf("c"), 1), -3);

    ASSERT_EQ(calc.init(nullptr, 0), 0);
    ASSERT_EQ(calc.execute(bytesOf("abc"), 3), 0);
    const uint8_t* again = calc.getResult();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(hexOf(again, 16), "900150983cd24fb0d6963f7d28e17f72");
    // rfind with position 0 tests for a prefix; the rest of the banner is left open.
    EXPECT_EQ(std::string(calc.getBanner()).rfind("Util_Hash Build:", 0), 0u);
}

TEST(Rand, FillsAndRefusesEmptyRequests)
{
    util::rand::Bcrypt random;
    uint8_t buffer[32] = {};
    EXPECT_EQ(random.GenRandom(buffer, 0), -2);
    EXPECT_EQ(random.GenRandom(nullptr, 4), -2);
    // The refused call with length 0 had a real buffer and must not have written to it.
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0);
    uint8_t other[32] = {};
    ASSERT_EQ(random.GenRandom(buffer, 32), 0);
    ASSERT_EQ(random.GenRandom(other, 32), 0);
    // Two honest 32-byte draws are equal with a chance of 1 in 2 to the 256, so equality means the
    // source repeats itself.
    EXPECT_NE(std::string(buffer, buffer + 32), std::string(other, other + 32));
    EXPECT_EQ(random.getBanner(), nullptr);
}

TEST(StringUtil, SplitTrimsAndDropsEmptyFields)
{
    // Fields are trimmed first and dropped if nothing is left: "a, b,,c " gives a, b and c. The
    // separator matches as a whole, so "::::" holds one empty field, which goes, and a single
    // colon does not split at "::". An empty separator leaves the trimmed text as one field, inner
    // blanks included.
    const struct {
        std::u16string text, separator;
        std::vector<std::u16string> expected;
    } cases[] = {
        {u"a, b,,c ", u",", {u"a", u"b", u"c"}},
        {u"", u",", {}},
        {u"  lone\t", u",", {u"lone"}},
        {u" whole, text ", u"", {u"whole, text"}},
        {u" \t \t", u",", {}},
        {u"x::y::::z", u"::", {u"x", u"y", u"z"}},
        {u"x:y", u"::", {u"x:y"}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> fields = {u"stale"};
        util::string::split(c.text, c.separator, fields);
        EXPECT_EQ(fields, c.expected);
    }
}

TEST(StringUtil, TrimLeft)
{
    std::u16string text = u"  \tvalue ";
    // The second argument is the set of characters to strip; an empty set strips nothing. The
    // blank at the end stays in either case.
    util::string::trimLeft(text, u"");
    EXPECT_EQ(text, u"  \tvalue ");
    util::string::trimLeft(text, u" \t");
    EXPECT_EQ(text, u"value ");
    std::u16string blanks = u"   ";
    util::string::trimLeft(blanks, u" ");
    EXPECT_EQ(blanks, u"");
}

TEST(StringUtil, Conversions)
{
    std::string narrow = "stale";
    util::string::toUtf8(u"", narrow);
    EXPECT_EQ(narrow, "");
    // One, two, three and four bytes of UTF-8 in turn. The last character is a surrogate pair in
    // UTF-16 and has to be joined before it is encoded.
    util::string::toUtf8(u"A\u00e9\u3042\U0001F600", narrow);
    EXPECT_EQ(narrow, "A\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80");
    // A high surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the character
    // after it is still converted.
    util::string::toUtf8(std::u16string(1, char16_t(0xD800)) + u"x", narrow);
    EXPECT_EQ(narrow, "\xef\xbf\xbdx");

    std::u16string wide = u"stale";
    util::string::toWide("plain text", wide);
    EXPECT_EQ(wide, u"plain text");
    util::string::toWide("", wide);
    EXPECT_EQ(wide, u"");

    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned before.
    const std::string saved = previous ? previous : "C";
    // toWide is checked with non-ASCII text only where the system offers this locale; elsewhere
    // the block is skipped.
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        util::string::toWide("A\xc3\xa9\xf0\x9f\x98\x80", wide);
        EXPECT_EQ(wide, u"A\u00e9\U0001F600");
        // The byte FF cannot occur in UTF-8. One bad byte empties the whole result, so not even
        // "bad " is kept.
        util::string::toWide("bad \xff", wide);
        EXPECT_EQ(wide, u"");
    }
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_CTYPE, saved.c_str());
}

} // namespace

} // namespace hash_rand_string_test
