#include "FloatingPointModes.h"
#include "ModelSupport.h"
#include "Trees/FlatForest.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace Testing {

namespace {

// A random tree of the type's thresholds over four features, as its XML, each threshold the text that the picker
// gives.
std::string randomTree(std::mt19937& generator, const char* type, const std::function<std::string()>& threshold,
    int depth, const char* element = "Tree")
{
    if (depth == 0 || std::bernoulli_distribution(0.2)(generator)) {
        return std::string("<") + element + " ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\""
            + std::to_string(std::uniform_int_distribution(0, 2)(generator)) + "\"/>";
    }
    return std::string("<") + element + " ExternalName=\"Folion.ClassificationTreeBranchingNode\" Version=\"2\" "
        + "FeatureType=\"" + type + "\" FeatureIndex=\""
        + std::to_string(std::uniform_int_distribution(0, 3)(generator)) + "\" Threshold=\"" + threshold() + "\">"
        + randomTree(generator, type, threshold, depth - 1, "Left")
        + randomTree(generator, type, threshold, depth - 1, "Right") + "</" + element + ">";
}

// The thresholds are whole numbers, or lie a fraction above them; a few thresholds of doubles are infinite or not a
// number.
std::string randomTree(
    std::mt19937& generator, const char* type, double fraction, int depth, const char* element = "Tree")
{
    const int lowest = type == std::string_view("uchar") ? 0 : -3;
    const auto threshold = [&] {
        std::string text = ToUtf8(UnicodeStr(std::uniform_int_distribution(lowest, lowest + 6)(generator) + fraction));
        if (type == std::string_view("double") && generator() % 16 == 0) {
            const char* special[] = {"inf", "-inf", "nan"};
            text = special[generator() % 3];
        }
        return text;
    };
    return randomTree(generator, type, threshold, depth, element);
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

// The text of a threshold, which reads back exactly.
std::string thresholdText(double threshold)
{
    if (std::isnan(threshold)) {
        return "nan";
    }
    if (std::isinf(threshold)) {
        return threshold > 0 ? "inf" : "-inf";
    }
    return ToUtf8(UnicodeStr(threshold));
}

// A host evaluates in its own floating-point mode, and the trees' own walk compares in that mode too: a flat forest,
// made in the default mode or in the host's, finds there the leaves that the trees find. The thresholds and values
// are those where a comparison of floats could part from the trees' own: zeros of both signs, subnormal doubles and
// floats, the ends of the float range, doubles next to floats and bytes at a threshold of 0. Thresholds that are all
// floats keep the 8-byte nodes, the others the 16-byte ones; 5 and 20 trees walk in their groups to the end, 24 and
// 140 leave the walk in rounds.
TEST(FlatForest, FindsTheLeavesOfTheTreesInEveryFloatingPointMode)
{
    const double tinyFloat = std::numeric_limits<float>::denorm_min();
    const double leastFloat = std::numeric_limits<float>::min();
    const double largestFloat = std::numeric_limits<float>::max();
    const std::vector<double> floats{0.0, -0.0, tinyFloat, -tinyFloat, 3 * tinyFloat, leastFloat, -leastFloat,
        largestFloat, -largestFloat, 1.0, -1.0, INFINITY, -INFINITY, NAN};
    // Next to each finite float, the subnormal doubles among them, and the ends of the doubles' range.
    std::vector<double> doubles = floats;
    for (const double value : floats) {
        if (std::isfinite(value)) {
            doubles.insert(doubles.end(), {std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY)});
        }
    }
    doubles.insert(doubles.end(),
        {std::numeric_limits<double>::min(), -std::numeric_limits<double>::min(), 3e-320, 1e300, -1e300});
    struct CCase {
        const char* Type;
        TFeatureType FeatureType;
        std::vector<double> Thresholds;
        std::vector<double> Values;
    };
    const CCase cases[] = {{"double", TFeatureType::Double, floats, doubles},
        {"double", TFeatureType::Double, doubles, doubles},
        {"uchar", TFeatureType::UChar, {0, 1, 128, 255}, {0, 1, 127, 128, 254, 255}},
        {"char", TFeatureType::Char, {-128, -1, 0, 1, 127}, {-128, -127, -1, 0, 1, 126, 127}}};
    const CFeaturesSet names({L"A", L"B", L"C", L"D"});
    for (const CCase& test : cases) {
        std::mt19937 generator(11);
        const auto pick = [&](const std::vector<double>& from) { return from[generator() % from.size()]; };
        CArray<CPtr<IClassificationTreeNode>> trees;
        for (int tree = 0; tree < 140; ++tree) {
            const auto threshold = [&] { return thresholdText(pick(test.Thresholds)); };
            trees.Add(IClassificationTreeNode::Load(CXmlText(randomTree(generator, test.Type, threshold, 6)).Root()));
        }
        std::vector<CObjectFeatures> objects;
        for (int object = 0; object < 150; ++object) {
            std::vector<double> values(4);
            std::ranges::generate(values, [&] { return pick(test.Values); });
            objects.push_back(test.FeatureType == TFeatureType::Double ? MakeFeatures(names, values)
                    : test.FeatureType == TFeatureType::UChar
                    ? MakeFeatures(names, std::vector<unsigned char>(values.begin(), values.end()))
                    : MakeFeatures(names, std::vector<char>(values.begin(), values.end())));
        }
        const CFlatForest madeInDefaultMode(trees);
        ForEachFloatingPointMode([&](const CFloatingPointMode& mode) {
            const CFlatForest madeInMode(trees);
            int mismatches = 0;
            std::string first;
            for (std::size_t object = 0; object < objects.size(); ++object) {
                const CRawFeaturesValues raw = objects[object].GetFeaturesValues()->GetRawValues();
                std::vector<int> expected;
                for (const auto& tree : trees) {
                    expected.push_back(tree->FindLeaf(raw).Target);
                }
                for (const int count : {5, 20, 24, 140}) {
                    const std::vector prefix(expected.begin(), expected.begin() + count);
                    for (const CFlatForest* flat : {&madeInDefaultMode, &madeInMode}) {
                        if (walk<double>(*flat, raw, count) != prefix && mismatches++ == 0) {
                            first = "object " + std::to_string(object) + ", " + std::to_string(count)
                                + " trees, made in " + (flat == &madeInMode ? "this mode" : "the default mode");
                        }
                    }
                }
            }
            EXPECT_EQ(mismatches, 0) << test.Type << " thresholds of " << test.Thresholds.size() << " kinds, "
                                     << mode.Name << ": the first at " << first;
        });
    }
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
