#pragma once

// Reading what a client wrote as JSON, so that tests compare members and values rather than
// the writer's member order and spacing.

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>

namespace standin {

// The document `text` as picojson reads it; a null value (and a failed expectation) when it
// is no JSON.
inline picojson::value parsedJson(const std::string& text)
{
    picojson::value value;
    const std::string error = picojson::parse(value, text);
    EXPECT_EQ(error, "") << text;
    return error.empty() ? value : picojson::value();
}

// Whether two JSON texts hold the same members with the same values, at any depth.
inline ::testing::AssertionResult sameJsonDocument(const std::string& actual, const std::string& expected)
{
    picojson::value want;
    if (!picojson::parse(want, expected).empty() || !want.is<picojson::object>())
        return ::testing::AssertionFailure() << "the expected text is no JSON object: " << expected;
    picojson::value got;
    const std::string error = picojson::parse(got, actual);
    if (!error.empty())
        return ::testing::AssertionFailure() << "not JSON (" << error << "): " << actual;
    if (got == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << "\nholds other members or values than\n" << expected;
}

// An object of one member: it has one compact JSON text, so what embeds it can be compared
// as text.
inline picojson::value oneMemberObject(const char* name, const std::string& text)
{
    picojson::object object;
    object[name] = picojson::value(text);
    return picojson::value(object);
}

// The same with a number value.
inline picojson::value oneMemberObject(const char* name, double number)
{
    picojson::object object;
    object[name] = picojson::value(number);
    return picojson::value(object);
}

} // namespace standin
