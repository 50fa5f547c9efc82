#include "rules/RuleOptions.h"

#include "platform/ByteReader.h"

BlazeRuleOptions blazeRuleOptions = {1, 120, 192, 1, 100, 2, 1, 0, 0, 1};
ClassicRuleOptions classicRuleOptions = {4, 1, 70, 96, kGarbageKindOrdinary, 2, 1, 0, 0, 1};

namespace {

// The ranges of the setup screens: chain binding 1 (off) to 20, target points 10 to 990,
// margin time 0 to 256 or off, erase count 2 to 6, wins 1 to 100.
constexpr uint8_t kMaxAttackChain = 20;
constexpr uint16_t kMinTargetPoints = 10;
constexpr uint16_t kMaxTargetPoints = 990;
constexpr int kMaxMarginTime = 256;
constexpr uint8_t kMaxEraseCount = 6;
constexpr uint8_t kMaxWins = 100;

uint16_t readU16(const RuleOptionsExchange& exchange, int at)
{
    ByteReader reader(exchange.bytes, sizeof exchange.bytes, ByteReader::Order::Little);
    reader.seek(static_cast<size_t>(at));
    return reader.u16();
}

void writeU16(RuleOptionsExchange& exchange, int at, uint16_t value)
{
    exchange.bytes[at] = static_cast<uint8_t>(value & 0xFF);
    exchange.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint8_t clampAttackChain(uint8_t value)
{
    if (value < 1) return 1;
    return value > kMaxAttackChain ? kMaxAttackChain : value;
}

} // namespace

uint16_t clampTargetPoints(uint16_t value)
{
    if (value < kMinTargetPoints) return kMinTargetPoints;
    return value > kMaxTargetPoints ? kMaxTargetPoints : value;
}

// Negative (as a signed 16-bit value) means off and is kept as 0xFFFF.
uint16_t clampMarginTime(uint16_t value)
{
    const int16_t asSigned = static_cast<int16_t>(value);
    if (asSigned < 0) return 0xFFFF;
    return asSigned > kMaxMarginTime ? static_cast<uint16_t>(kMaxMarginTime) : value;
}

uint8_t clampWins(uint8_t value)
{
    if (value < 1) return 1;
    return value > kMaxWins ? kMaxWins : value;
}

void resetRuleOptions(BlazeRuleOptions& options) { options = {1, 120, 192, 1, 100, 2, 1, 0, 0, 1}; }

void resetRuleOptions(ClassicRuleOptions& options)
{
    options = {4, 1, 70, 96, kGarbageKindOrdinary, 2, 1, 0, 0, 1};
}

void writeRuleOptions(const BlazeRuleOptions& options, RuleOptionsExchange& exchange)
{
    exchange.bytes[2] = options.minAttackChain;
    exchange.bytes[3] = options.blazeGaugeGain;
    exchange.bytes[4] = options.blazePowerPercent;
    exchange.bytes[5] = 0;
    writeU16(exchange, 6, options.targetPoints);
    writeU16(exchange, 8, options.marginTime);
    exchange.bytes[10] = 0;
    exchange.bytes[11] = 0;
}

void writeRuleOptions(const ClassicRuleOptions& options, RuleOptionsExchange& exchange)
{
    exchange.bytes[2] = options.minAttackChain;
    exchange.bytes[3] = options.eraseCount;
    exchange.bytes[4] = static_cast<uint8_t>(options.garbageKind & 0xFF);
    exchange.bytes[5] = options.flag100Option ? 4 : 0;
    exchange.bytes[6] = options.gamesToWin;
    exchange.bytes[7] = options.setsToWin;
    writeU16(exchange, 8, options.targetPoints);
    writeU16(exchange, 10, options.marginTime);
}

void readRuleOptions(const RuleOptionsExchange& exchange, BlazeRuleOptions& options)
{
    options.minAttackChain = clampAttackChain(exchange.bytes[2]);
    // The gauge gain keeps 0 and 1; anything larger counts as 2.
    options.blazeGaugeGain = exchange.bytes[3] <= 1 ? exchange.bytes[3] : kMaxBlazeGaugeGain;
    options.blazePowerPercent = exchange.bytes[4] < kMaxBlazePowerPercent ? exchange.bytes[4] : kMaxBlazePowerPercent;
    options.targetPoints = clampTargetPoints(readU16(exchange, 6));
    options.marginTime = clampMarginTime(readU16(exchange, 8));
}

void readRuleOptions(const RuleOptionsExchange& exchange, ClassicRuleOptions& options)
{
    options.minAttackChain = clampAttackChain(exchange.bytes[2]);
    // Fewer than two blobs would erase every single blob; fall back to the standard rule.
    const uint8_t erase = exchange.bytes[3];
    options.eraseCount = erase < 2 ? 4 : (erase > kMaxEraseCount ? kMaxEraseCount : erase);
    // The kind travels as one byte and is sign-extended; a kind no field can drop as
    // garbage falls back to the ordinary garbage blob.
    const int32_t kind = static_cast<int8_t>(exchange.bytes[4]);
    options.garbageKind = (kind == kGarbageKindOrdinary || kind == kGarbageKindHard) ? kind : kGarbageKindOrdinary;
    options.flag100Option = (exchange.bytes[5] & 4) ? 1 : 0;
    options.gamesToWin = clampWins(exchange.bytes[6]);
    options.setsToWin = clampWins(exchange.bytes[7]);
    options.targetPoints = clampTargetPoints(readU16(exchange, 8));
    options.marginTime = clampMarginTime(readU16(exchange, 10));
}
