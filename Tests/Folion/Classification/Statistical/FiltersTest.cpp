/*
 * Checks how formulas are cut into tokens and evaluated, and the two feature filters: one shifts
 * and scales values, the other computes each output from a formula. Filters are loaded from XML
 * made by the helpers or from archives laid out with CBytes, then applied to small feature sets
 * whose results can be worked out by hand. For both filters the tests look at the output names as
 * well as the values, because a filter yields a new feature set along with its numbers.
 */
#include "AnalyticalMapping.h"
#include "ModelSupport.h"
#include "ScalingFilter.h"

#include <cmath>

namespace Testing {

namespace {

// Paired by position with the values in evaluate: a = 7, b = 3, c = 2, x is the argument, v is
// NaN, e is Euler's number and Log = 5. The name Log differs from the function log by case alone.
const CFeaturesSet variables{L"a", L"b", L"c", L"x", L"v", L"e", L"Log"};

double evaluate(const std::string& formula, double x = 1)
{
    // The function object is new for each call, so no binding or failure carries over from one
    // formula to the next.
    const std::vector<double> values{7, 3, 2, x, NAN, std::exp(1.0), 5};
    return CAnalyticalFunction(FromUtf8(formula)).Evaluate(variables, values);
}

std::vector<std::string> tokens(const std::string& formula)
{
    CArray<CUnicodeString> pieces;
    SplitExpression(FromUtf8(formula), pieces);
    std::vector<std::string> result;
    std::ranges::transform(pieces, std::back_inserter(result), [](auto& piece) { return ToUtf8(piece.View()); });
    return result;
}

CPtr<IFeaturesFilter> filterFromXml(const std::string& text)
{
    return IFeaturesFilter::Load(CXmlText(text).Root());
}

std::string scalingXml(const std::string& shifts, const std::string& scales)
{
    return "<F ExternalName=\"Folion.ScalingFilter\"><Shifts Value=\"" + shifts + "\"/><Scales Value=\"" + scales
        + "\"/></F>";
}

// The version belongs to the outer record, while each formula has a version of its own, written
// right before Formula. A test below uses that neighbourhood to change the inner one alone.
std::string mappingXml(const std::vector<std::string>& formulas, const std::string& version = "0")
{
    std::string xml = "<F ExternalName=\"Folion.AnalyticalMapping\" Version=\"" + version + "\">";
    for (const std::string& formula : formulas) {
        xml += "<AnalyticalFunction Version=\"0\" Formula=\"" + formula + "\"/>";
    }
    return xml + "</F>";
}

std::vector<double> valuesOf(const CObjectFeatures& features)
{
    const auto values = ValuesAs<double>(*features.GetFeaturesValues());
    return {values.begin(), values.end()};
}

std::vector<std::string> namesOf(const CFeaturesSet& set)
{
    std::vector<std::string> names;
    std::ranges::transform(set, std::back_inserter(names), [](auto& name) { return ToUtf8(name.View()); });
    return names;
}

} // namespace

TEST(ExpressionParser, CutsFormulasIntoTokens)
{
    EXPECT_EQ(tokens("a+b"), tokens("a + b"));
    EXPECT_EQ(tokens("max(a+b,c)"), (std::vector<std::string>{"max", "(", "a", "+", "b", ",", "c", ")"}));
    // A minus right after an "e" does not cut the text, so 1e-5 stays one number, and by the same
    // rule Rate-2 stays one name. Spaces around the minus make it an operator again.
    EXPECT_EQ(tokens("1e-5*2"), (std::vector<std::string>{"1e-5", "*", "2"}));
    EXPECT_EQ(tokens("1e - 5"), (std::vector<std::string>{"1e", "-", "5"}));
    EXPECT_EQ(tokens("Rate-2"), (std::vector<std::string>{"Rate-2"}));
    // A tab does not separate tokens and stays inside one, while trailing spaces are dropped.
    EXPECT_EQ(tokens("a\tb  "), (std::vector<std::string>{"a\tb"}));
    EXPECT_EQ(tokens(""), (std::vector<std::string>{}));
}

TEST(ExpressionParser, EvaluatesByPriorityAndAssociativity)
{
    // Minus and division group from the left: 7 - 3 - 2 = 2 and 7 / 2 / 2 = 1.75. Power groups
    // from the right: 2 ^ (3 ^ 2) = 512, not 8 ^ 2 = 64. When two values are left with no operator
    // between them the later one is the result, so "a , b" gives 3, and "Log(a)" gives 7 because
    // Log is a variable there, not a function.
    for (const auto& [formula, expected] : std::vector<std::pair<std::string, double>>{{"a - b - c", 2},
             {"a - b * c", 1}, {"2 ^ 3 ^ 2", 512}, {"(1 + 2) * 3", 9}, {"a / c / 2", 1.75}, {"max(a + b, c)", 10},
             {"min(a, b) * 5e-1 + 1", 2.5}, {"log(max(e, 1))", 1}, {"safeLog(e, 0)", 1}, {"safeLog(0 - e, 4)", 4},
             {"max(1, v)", 1}, {"min(v, 1)", 1}, {"a , b", 3}, {"0 - a", -7}, {"Log(a)", 7}, {"1 / 0", INFINITY}}) {
        EXPECT_EQ(evaluate(formula), expected) << formula;
    }
    // Zero already takes the fallback of safeLog, as a negative argument does, whereas plain log
    // of a negative number gives NaN and no error.
    EXPECT_EQ(evaluate("safeLog(x, 0)", 0), 0);
    // The order of arguments matters with NaN: max keeps its first argument and min its second
    // when the comparison fails. So max(1, v) and min(v, 1) are 1, but swapping the arguments
    // gives NaN.
    EXPECT_TRUE(std::isnan(evaluate("min(1, v)")));
    EXPECT_TRUE(std::isnan(evaluate("max(v, 1)")));
    EXPECT_TRUE(std::isnan(evaluate("log(0 - 1)")));
    // There is no unary minus, hence "0 - a" in the cases above. The rest are unbalanced brackets,
    // a function without brackets, an empty formula, an unknown variable and too few arguments.
    for (const std::string formula : {"-a", "a * -1", "(a + b", "a + b)", "log a", "", "missing + 1", "max(a)"}) {
        EXPECT_INTERNAL_ERROR(evaluate(formula)) << formula;
    }
}

TEST(ScalingFilter, ShiftsAndScalesEachValue)
{
    const auto filter = filterFromXml(scalingXml("3\t1", "0.5\t0"));
    const auto filtered = filter->Filter(MakeFeatures({L"Raster_Density", L"X"}, {5, 1e300}));
    // (5 - 3) * 0.5 = 1, and a scale of 0 turns even 1e300 into 0.
    EXPECT_EQ(valuesOf(filtered), (std::vector<double>{1, 0}));
    EXPECT_EQ(
        namesOf(filtered.GetFeaturesSet()), (std::vector<std::string>{"Raster_NormalizedDensity", "NormalizedX"}));
    // The result holds doubles. Input of another element type, such as char below, is refused
    // rather than converted.
    EXPECT_NE(dynamic_cast<const CDoubleSimpleFeaturesValues*>(filtered.GetFeaturesValues().Ptr()), nullptr);
    EXPECT_INTERNAL_ERROR(filter->Filter(MakeFeatures({L"A"}, {1})));
    EXPECT_INTERNAL_ERROR(filter->Filter(MakeFeatures<char>({L"A", L"B"}, {1, 2})));
    EXPECT_TRUE(CScalingFilter().Filter(MakeFeatures({}, std::vector<double>{})).GetFeaturesSet().IsEmpty());

    // The prefix goes before the last non-empty part, and empty parts vanish: A__B becomes
    // A_NormalizedB and B_ becomes NormalizedB. Four names pass through a filter of two scales, so
    // naming does not check the count; a name with no non-empty part is an error.
    const CFeaturesSet names{L"Group_HB_FP_Disp", L"A__B", L"_A", L"B_"};
    EXPECT_EQ(namesOf(filter->GetFilteredFeaturesSet(names)),
        (std::vector<std::string>{"Group_HB_FP_NormalizedDisp", "A_NormalizedB", "NormalizedA", "NormalizedB"}));
    EXPECT_INTERNAL_ERROR(filter->GetFilteredFeaturesSet({L"__"}));
    EXPECT_INTERNAL_ERROR(filter->GetFilteredFeaturesSet({L""}));
}

TEST(ScalingFilter, StoredFormsAreChecked)
{
    const CBytes header = CBytes().NewClass("Folion.ScalingFilter");
    const CBytes bytes = CBytes(header).Small(0).Doubles({3, 1}).Doubles({0.5, 0});
    EXPECT_EQ(ToBytes(filterFromXml(scalingXml("3\t1", "0.5\t0"))), bytes.Get());
    EXPECT_EQ(ToXml(*FromBytes<CPtr<IFeaturesFilter>>(bytes)), ToXml(*filterFromXml(scalingXml("3\t1", "0.5\t0"))));
    // Two shifts against one scale are refused on reading, and so is version 1 in the next case.
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IFeaturesFilter>>(CBytes(header).Small(0).Doubles({3, 1}).Doubles({1})));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IFeaturesFilter>>(CBytes(header).Small(1).Doubles({}).Doubles({})));
    EXPECT_ERROR(XmlError, filterFromXml(scalingXml("1\t2", "1\t2\t3")));
    EXPECT_ERROR(XmlError, filterFromXml(scalingXml("1", "x")));
    EXPECT_ERROR(XmlError, filterFromXml("<F ExternalName=\"Folion.ScalingFilter\"><Shifts Value=\"1\"/></F>"));
}

TEST(AnalyticalMapping, NamesEachOutputByItsFormula)
{
    // The formulas name the features in the opposite order to the set, so the values are right
    // only if variables are bound by name. The second pair has height 0 and reaches the fallback
    // of safeLog.
    const auto mapping = filterFromXml(mappingXml({"Geometric_Width * 2", "safeLog(Geometric_Height, 0)"}));
    const CFeaturesSet set{L"Geometric_Height", L"Geometric_Width"};
    for (const auto& [height, width] : std::vector<std::pair<double, double>>{{std::exp(2.0), 3}, {0, -1}}) {
        const auto filtered = mapping->Filter(MakeFeatures(set, {height, width}));
        EXPECT_EQ(valuesOf(filtered), (std::vector<double>{width * 2, height > 0 ? std::log(height) : 0}));
        EXPECT_EQ(namesOf(filtered.GetFeaturesSet()),
            (std::vector<std::string>{"Geometric_Width * 2", "safeLog(Geometric_Height, 0)"}));
    }
    // Another set binds the formulas anew.
    const auto reordered = mapping->Filter(MakeFeatures({L"Geometric_Width", L"Geometric_Height"}, {4, 1}));
    EXPECT_EQ(valuesOf(reordered), (std::vector<double>{8, 0}));
    EXPECT_INTERNAL_ERROR(mapping->Filter(MakeFeatures({L"Geometric_Width"}, {1})));
    EXPECT_INTERNAL_ERROR(mapping->Filter(MakeFeatures<unsigned char>(set, {1, 2})));
    // A bad formula loads, and fails at every evaluation.
    const auto broken = filterFromXml(mappingXml({"(a"}));
    // Called twice so that a first failed attempt cannot leave the formula looking ready for use.
    for (int call = 0; call < 2; ++call) {
        EXPECT_INTERNAL_ERROR(broken->Filter(MakeFeatures({L"a"}, {1})));
    }
    EXPECT_TRUE(filterFromXml(mappingXml({}))->Filter(MakeFeatures(set, {1, 2})).GetFeaturesSet().IsEmpty());
}

TEST(AnalyticalMapping, StoredFormsAreChecked)
{
    const CBytes header = CBytes().NewClass("Folion.AnalyticalMapping").Small(0);
    // The count comes first, then the index, version and text of each formula, and the number
    // after the last formula equals the count again.
    const CBytes bytes = CBytes(header).Int(2).Int(0).Small(0).String("a * 2").Int(1).Small(0).String("b").Int(2);
    const auto mapping = filterFromXml(mappingXml({"a * 2", "b"}));
    EXPECT_EQ(ToBytes(mapping), bytes.Get());
    EXPECT_EQ(ToXml(*FromBytes<CPtr<IFeaturesFilter>>(bytes)), ToXml(*mapping));
    // In turn: two formulas announced but index 2 found where 1 is due, a formula of version 1,
    // and a first index of 1 instead of 0.
    for (const CBytes& bad : {CBytes(header).Int(2).Int(0).Small(0).String("a").Int(2),
             CBytes(header).Int(1).Int(0).Small(1).String("a").Int(1), CBytes(header).Int(1).Int(1).Int(1)}) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IFeaturesFilter>>(bad));
    }
    EXPECT_ERROR(XmlError, filterFromXml(mappingXml({"a"}, "1")));
    EXPECT_ERROR(
        XmlError, filterFromXml(Replaced(mappingXml({"a"}), "Version=\"0\" Formula", "Version=\"1\" Formula")));
    EXPECT_ERROR(XmlError, filterFromXml(Replaced(mappingXml({"a"}), " Formula=\"a\"", "")));
    // The element name of a formula is not checked, so renamed children still load in order. The
    // output names come from the formulas alone, even for an empty input set.
    const auto renamed = filterFromXml(Replaced(mappingXml({"a", "b"}), "<AnalyticalFunction", "<Other"));
    EXPECT_EQ(namesOf(renamed->GetFilteredFeaturesSet({})), (std::vector<std::string>{"a", "b"}));
}

} // namespace Testing
