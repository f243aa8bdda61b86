#include "ModelSupport.h"
#include "Trees/FlatForest.h"

#include <cmath>
#include <limits>
#include <random>

namespace Testing {

namespace {

// A random tree of the type's thresholds over four features, as its XML. The thresholds are whole numbers, or lie
// a fraction above them; a few thresholds of doubles are infinite or not a number.
std::string randomTree(
    std::mt19937& generator, const char* type, double fraction, int depth, const char* element = "Tree")
{
    if (depth == 0 || std::bernoulli_distribution(0.2)(generator)) {
        return std::string("<") + element + " ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\""
            + std::to_string(std::uniform_int_distribution(0, 2)(generator)) + "\"/>";
    }
    const int lowest = type == std::string_view("uchar") ? 0 : -3;
    std::string threshold = ToUtf8(UnicodeStr(std::uniform_int_distribution(lowest, lowest + 6)(generator) + fraction));
    if (type == std::string_view("double") && generator() % 16 == 0) {
        const char* special[] = {"inf", "-inf", "nan"};
        threshold = special[generator() % 3];
    }
    return std::string("<") + element + " ExternalName=\"Folion.ClassificationTreeBranchingNode\" Version=\"2\" "
        + "FeatureType=\"" + type + "\" FeatureIndex=\""
        + std::to_string(std::uniform_int_distribution(0, 3)(generator)) + "\" Threshold=\"" + threshold + "\">"
        + randomTree(generator, type, fraction, depth - 1, "Left")
        + randomTree(generator, type, fraction, depth - 1, "Right") + "</" + element + ">";
}

template<class T>
std::vector<int> walk(const CFlatForest& flat, const CRawFeaturesValues& values, int count)
{
    std::vector<int> targets;
    EXPECT_TRUE(flat.Serves(values));
    flat.ForEachTarget(values, count, [&](int target) { targets.push_back(target); });
    return targets;
}

} // namespace

// The trees' own walk is the oracle: every type, values at, below and above the thresholds, infinite thresholds and
// values and thresholds that are not numbers. Thresholds a tenth above whole numbers lie between two floats, and
// values next to them tell a float threshold from the double; whole thresholds are floats, and doubles next to them
// lie between two floats. More trees than the walk takes at once, and counts that end within a group.
TEST(FlatForest, FindsTheLeavesThatTheTreesFind)
{
    std::mt19937 generator(5);
    const std::tuple<const char*, TFeatureType, double> cases[] = {{"double", TFeatureType::Double, 0},
        {"double", TFeatureType::Double, 0.1}, {"uchar", TFeatureType::UChar, 0}, {"char", TFeatureType::Char, 0}};
    for (const auto& [type, featureType, fraction] : cases) {
        CArray<CPtr<IClassificationTreeNode>> trees;
        for (int tree = 0; tree < 140; ++tree) {
            trees.Add(IClassificationTreeNode::Load(CXmlText(randomTree(generator, type, fraction, 6)).Root()));
        }
        const CFlatForest flat(trees);
        for (int object = 0; object < 200; ++object) {
            std::vector<double> values(4);
            const int lowest = featureType == TFeatureType::UChar ? 0 : -4;
            std::ranges::generate(values, [&] {
                const double near = std::uniform_int_distribution(lowest, lowest + 8)(generator) + fraction;
                const double nextTo[] = {near, std::nextafter(near, -INFINITY), std::nextafter(near, INFINITY)};
                return featureType != TFeatureType::Double || object % 2 == 0 ? near : nextTo[generator() % 3];
            });
            if (featureType == TFeatureType::Double && object % 7 == 0) {
                values[object % 4] = NAN;
            }
            if (featureType == TFeatureType::Double && object % 5 == 0) {
                values[(object + 1) % 4] = object % 10 == 0 ? INFINITY : -INFINITY;
            }
            const CObjectFeatures features = featureType == TFeatureType::Double
                ? MakeFeatures({L"A", L"B", L"C", L"D"}, values)
                : featureType == TFeatureType::UChar
                ? MakeFeatures({L"A", L"B", L"C", L"D"}, std::vector<unsigned char>(values.begin(), values.end()))
                : MakeFeatures({L"A", L"B", L"C", L"D"}, std::vector<char>(values.begin(), values.end()));
            const CRawFeaturesValues raw = features.GetFeaturesValues()->GetRawValues();
            std::vector<int> expected;
            for (const auto& tree : trees) {
                expected.push_back(tree->FindLeaf(raw).Target);
            }
            EXPECT_EQ(walk<double>(flat, raw, trees.Size()), expected) << type << fraction << ", object " << object;
            for (const int count : {3, 13, 129}) {
                EXPECT_EQ(walk<double>(flat, raw, count), std::vector(expected.begin(), expected.begin() + count));
            }
        }
    }
}

// A float threshold is above a double exactly when it is above the float that the walk compares.
TEST(FlatForest, BringsADoubleDownToTheFloatBelowIt)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const float least = std::numeric_limits<float>::denorm_min();
    const float largest = std::numeric_limits<float>::max();
    const std::pair<double, float> cases[] = {{1.0, 1.0F}, {std::nextafter(1.0, 0.0), std::nextafter(1.0F, 0.0F)},
        {std::nextafter(1.0, 2.0), 1.0F}, {-std::nextafter(1.0, 2.0), std::nextafter(-1.0F, -2.0F)}, {tiny, 0.0F},
        {-tiny, -least}, {-0.0, -0.0F}, {1e300, largest}, {-1e300, -INFINITY}, {INFINITY, INFINITY},
        {-INFINITY, -INFINITY}};
    for (const auto& [value, below] : cases) {
        EXPECT_EQ(CFlatForest::FloatBelow(value), below) << value;
        EXPECT_EQ(std::signbit(CFlatForest::FloatBelow(value)), std::signbit(below)) << value;
    }
    EXPECT_TRUE(std::isnan(CFlatForest::FloatBelow(NAN)));
}

// Whatever the trees would refuse stays theirs to refuse.
TEST(FlatForest, LeavesToTheTreesWhatTheyMustRefuse)
{
    CArray<CPtr<IClassificationTreeNode>> trees;
    trees.Add(IClassificationTreeNode::Load(CXmlText(
        "<Tree ExternalName=\"Folion.ClassificationTreeBranchingNode\" "
        "Version=\"2\" FeatureType=\"uchar\" FeatureIndex=\"2\" Threshold=\"5\"><Left ExternalName="
        "\"Folion.ClassificationTreeLeaf\" Target=\"0\"/><Right ExternalName=\"Folion.ClassificationTreeLeaf\" "
        "Target=\"1\"/></Tree>")
                                                .Root()));
    const CFlatForest flat(trees);
    const std::vector<unsigned char> three{1, 2, 3};
    EXPECT_TRUE(flat.Serves(MakeFeatures({L"A", L"B", L"C"}, three).GetFeaturesValues()->GetRawValues()));
    // Too few values, values of another type.
    EXPECT_FALSE(
        flat.Serves(MakeFeatures({L"A", L"B"}, std::vector<unsigned char>{1, 2}).GetFeaturesValues()->GetRawValues()));
    EXPECT_FALSE(flat.Serves(
        MakeFeatures({L"A", L"B", L"C"}, std::vector<double>{1, 2, 3}).GetFeaturesValues()->GetRawValues()));
    // A missing tree.
    trees.Add(CPtr<IClassificationTreeNode>());
    EXPECT_FALSE(
        CFlatForest(trees).Serves(MakeFeatures({L"A", L"B", L"C"}, three).GetFeaturesValues()->GetRawValues()));
}

} // namespace Testing
