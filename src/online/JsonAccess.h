#pragma once

// How the online documents are read and written: answers parsed into the picojson DOM,
// values read by key into fields of a given width, documents serialised compactly (picojson
// keeps object members in byte order of their keys), and the 28 save-data key names that the
// keys request, the user-load reader and the savedata upload share.
//
// Only the document readers and builders of src/online include this header: picojson is
// heavy, and nothing else needs the DOM.

#include <picojson.h>

#include <cstdint>
#include <string>

// The save-data keys, indexed as the keys request lists them.
constexpr int kSavedataKeyCount = 28;
extern const char* const kSavedataKeys[kSavedataKeyCount];

// The save-data key indices the readers and builders name.
enum SavedataKey : int {
    kSaveLastPlayTime = 0,
    kSaveMyCharaId = 1,
    kSaveIconBody = 2,
    kSaveIconBg = 3,
    kSaveIconFrame = 4,
    kSaveNubiSkin = 5,
    kSaveRatingClassic = 6,
    kSaveRankClassic = 7,
    kSaveGamesClassic = 8,
    kSaveWinsClassic = 9,
    kSaveLosesClassic = 10,
    kSaveWinRateClassic = 11,
    kSaveSaScoreClassic = 12,
    kSaveSaWinsClassic = 13,
    kSaveRatingBlaze = 14,
    kSaveRankBlaze = 15,
    kSaveGamesBlaze = 16,
    kSaveWinsBlaze = 17,
    kSaveLosesBlaze = 18,
    kSaveWinRateBlaze = 19,
    kSaveSaScoreBlaze = 20,
    kSaveSaWinsBlaze = 21,
    kSaveGameMode = 22,
    kSaveDisconnectFlag = 23,
    kSaveDisconnectCount = 24,
    kSaveIllegalDisconnects = 25,
    kSaveIllegalPenalties = 26,
    kSaveLastCardBonusTime = 27,
};

// One JSON object as the keyed reads see it. The first value of the wrong type or out of
// range marks the reader failed (a server answer is outside input: no exception and no
// undefined conversion escapes a reader), and a failed reader reads nothing more, so a
// document reader can read every key and test `failed` once.
struct JsonObjectReader {
    const picojson::object* object = nullptr;  // null: nothing to read (and failed)
    bool failed = false;

    // A reader of `value`, failed unless it is an object.
    explicit JsonObjectReader(const picojson::value& value);
    // A reader of an object found by a typed read (null: failed).
    explicit JsonObjectReader(const picojson::object* members) : object(members), failed(members == nullptr) {}
    // The member `key`, or null when absent (or the reader has failed).
    const picojson::value* member(const char* key) const;
};

// Parse an answer text into `root`: true when it is one JSON object (white space may
// follow it, nothing else).
bool jsonParseObject(const std::string& text, picojson::value& root);

// Keyed unsigned reads of decimal-string values. True when the key is present and its value
// was stored; false when absent (the destination is untouched) or when the reader fails: the
// value is not a string, has no leading digits, or lies beyond 32 bits. The text is read as
// the C library's unsigned conversion reads it (leading blanks, one sign, digits up to the
// first non-digit; a minus negates modulo 2^32), but never wider than 32 bits, whatever the
// width of `unsigned long`. The 8- and 16-bit forms keep the low bits.
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint8_t& destination);
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint16_t& destination);
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint32_t& destination);
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint64_t& destination);

// The same with the key given as a save-data key index.
bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint8_t& destination);
bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint16_t& destination);
bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint32_t& destination);
bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint64_t& destination);

// Typed reads of required members: the member's value, or null (and the reader failed) when
// it is absent or of another type.
const picojson::object* jsonRequireObject(JsonObjectReader& object, const char* key);
const std::string* jsonRequireString(JsonObjectReader& object, const char* key);
const double* jsonRequireNumber(JsonObjectReader& object, const char* key);
// A required number converted toward zero into 32 bits unsigned; a value outside
// 0..0xFFFFFFFF (or a member that is no number) fails the reader and stores nothing.
bool jsonRequireUnsigned32(JsonObjectReader& object, const char* key, uint32_t& destination);

// Values as the documents write them: a JSON number, and a JSON string of decimal digits.
picojson::value jsonNumber(double number);
picojson::value jsonDecimal(uint64_t number);

// The compact text of a document.
std::string jsonSerialize(const picojson::object& root);
