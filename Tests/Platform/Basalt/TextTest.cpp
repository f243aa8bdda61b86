/*
 * Checks the conversions between text, numbers and bytes, along with case folding, parameter
 * substitution, error texts and switches read from the environment. Most tests feed edge values to
 * a function and compare the result, or go there and back and expect the same value. Refused input
 * must also leave the caller's variable as it was.
 */
#include "TestSupport.h"

#include <Basalt/Setup.h>

#include <cmath>
#include <random>

namespace Testing {

TEST(Text, EveryDoubleReadsBackExactly)
{
    EXPECT_EQ(UnicodeStr(0.1), L"0.1");
    EXPECT_EQ(UnicodeStr(-3.0), L"-3");
    std::mt19937_64 random(1);
    std::vector<double> values{-0.0, 5e-324, 1.7976931348623157e308, -HUGE_VAL};
    // Raw 64-bit patterns reach all exponents, denormals and NaNs, which a uniform range of values
    // would hardly touch.
    std::generate_n(std::back_inserter(values), 2000, [&] { return std::bit_cast<double>(random()); });
    for (const double value : values) {
        double read = 1;
        ASSERT_TRUE(Value(UnicodeStr(value), read));
        // Bytes are compared because -0.0 == 0.0 would hide a lost sign. For a NaN it is enough
        // that a NaN comes back.
        EXPECT_TRUE(std::isnan(value) ? std::isnan(read) : ToBytes(read) == ToBytes(value)) << value;
    }
}

TEST(Text, OnlyAWholeValueOfTheTypeIsRead)
{
    int number = 0;
    EXPECT_TRUE(Value(L" +12\t", number));
    for (const wchar_t* text : {L"", L"1.5", L"7x", L"+-1", L"1 2", L"2147483648", L"\u0661"}) {
        EXPECT_FALSE(Value(text, number)) << text;
    }
    // Still the 12 read first: a failed read writes nothing.
    EXPECT_EQ(number, 12);

    char signedByte = 0;
    unsigned char byte = 0;
    double real = 0;
    bool flag = false;
    EXPECT_TRUE(Value(L"-128", signedByte) && Value(L"255", byte) && Value(L"TRUE", flag));
    // Joined with ||, so a refusal leads on to the next read and all four are tried.
    EXPECT_FALSE(Value(L"128", signedByte) || Value(L"-1", byte) || Value(L"1,5", real) || Value(L"yes", flag));
    EXPECT_EQ(std::tuple(signedByte, byte, real, flag), std::tuple(-128, 255, 0.0, true));
}

TEST(Text, CaseIsFoldedBeyondAscii)
{
    // The last letters are a capital sigma and the small sigma used at the end of words, so both
    // must fold to one form.
    EXPECT_TRUE(EqualsNoCase(L"Text \u00C4\u0416\u03A3", L"tEXT \u00E4\u0436\u03C2"));
    // '[' and '{' differ by 0x20, just as 'a' and 'A' do, so folding by that bit alone would make
    // them equal.
    EXPECT_FALSE(EqualsNoCase(L"a[", L"A{"));
    EXPECT_FALSE(EqualsNoCase(L"a", L"ab"));
}

// An object made before the first comparison of a process is destroyed after the last one, at exit.
TEST(Text, CaseIsFoldedUntilTheLastStaticObjectGoes)
{
    // A fresh process, in which nothing has compared before this test.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // This style starts the program anew for the child instead of only forking, so comparisons
    // made by earlier tests leave nothing behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto compareAtExit = [] {
        static const struct CLastUser {
            ~CLastUser()
            {
                std::fputs(EqualsNoCase(L"\u03A3", L"\u03C3") && IsSpace(L'\u3000') ? "same" : "differ", stderr);
            }
        } lastUser;
        // The argument is evaluated before exit begins. Static data set up by this comparison is
        // therefore younger than lastUser and would be destroyed before its destructor compares
        // again.
        std::exit(EqualsNoCase(L"\u00C4", L"\u00E4") ? 0 : 1);
    };
    EXPECT_EXIT(compareAtExit(), testing::ExitedWithCode(0), "^same$");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(Text, AnyBytesSurviveTheTripThroughAString)
{
    // In turn: a byte that never occurs in UTF-8, a cut sequence, an overlong zero, a surrogate, a
    // value above U+10FFFF, a stray continuation byte and a five-byte form.
    for (const char* bytes :
        {"\xFF", "a\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80z", "\xF8\x88\x80\x80"}) {
        EXPECT_FALSE(IsUnicode(FromUtf8(bytes)));
        EXPECT_EQ(ToUtf8(FromUtf8(bytes)), bytes);
    }
    EXPECT_EQ(FromUtf8("\xE2\x82\xAC"), L"\u20AC");
}

TEST(Text, ParametersAreSubstitutedOnce)
{
    // The inserted "%1" is not substituted again, and %2 stays because there are just two
    // parameters, %0 and %1.
    EXPECT_EQ(CUnicodeString(L"%1 and %0, 5%2%").SubstParam({L"%1", L"b"}), L"b and %1, 5%2%");
}

TEST(Numbers, SaturationIsDefinedForEveryDouble)
{
    const std::pair<double, int> cases[] = {{-1.9, -1}, {1e300, INT_MAX}, {-HUGE_VAL, INT_MIN}, {NAN, 0}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(SaturateToInt(value), expected);
    }
}

TEST(Errors, AnInternalErrorNamesItsPlaceAndValue)
{
    EXPECT_EQ(ErrorTextOf([] {
        Require(false, {"Shelf", 593, "no model is named \"{}\" among {}"}, L"Foo", 3);
    }),
        "Internal error (Shelf, line 593): no model is named \"Foo\" among 3");
    // Both must stay on one line, since __LINE__ has to match the line that Require reports.
    EXPECT_ERROR("InternalError TextTest " + std::to_string(__LINE__), Require(false, "why"));
}

TEST(Setup, ASwitchIsAnEnvironmentVariableReadOnce)
{
    const CCacheSetup<bool> isOn(L"Some.Section\\Part", L"Final.IsOn");
    const CCacheSetup<bool> isMissing(L"Some.Section\\Part", L"Final.IsMissing");
    // Section and name are joined, put in upper case, and dots and backslashes become underscores.
    // The variable is set after isOn was made, so the first Get is what reads it.
    setenv("SOME_SECTION_PART_FINAL_ISON", "true", 1);
    EXPECT_TRUE(isOn.Get());
    unsetenv("SOME_SECTION_PART_FINAL_ISON");
    EXPECT_TRUE(isOn.Get());
    EXPECT_FALSE(isMissing.Get());
}

} // namespace Testing
