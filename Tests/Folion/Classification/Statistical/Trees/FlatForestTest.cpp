#include "ModelSupport.h"
#include "Trees/FlatForest.h"

#include <cmath>
#include <random>

namespace Testing {

namespace {

// A random tree of the type's thresholds over four features, as its XML.
std::string randomTree(std::mt19937& generator, const char* type, int depth, const char* element = "Tree")
{
    if (depth == 0 || std::bernoulli_distribution(0.2)(generator)) {
        return std::string("<") + element + " ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\""
            + std::to_string(std::uniform_int_distribution(0, 2)(generator)) + "\"/>";
    }
    const int lowest = type == std::string_view("uchar") ? 0 : -3;
    const int threshold = std::uniform_int_distribution(lowest, lowest + 6)(generator);
    return std::string("<") + element + " ExternalName=\"Folion.ClassificationTreeBranchingNode\" Version=\"2\" "
        + "FeatureType=\"" + type + "\" FeatureIndex=\""
        + std::to_string(std::uniform_int_distribution(0, 3)(generator)) + "\" Threshold=\"" + std::to_string(threshold)
        + "\">" + randomTree(generator, type, depth - 1, "Left") + randomTree(generator, type, depth - 1, "Right")
        + "</" + element + ">";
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

// The trees' own walk is the oracle: every type, values at, below and above the thresholds, and a value that is not a
// number.
TEST(FlatForest, FindsTheLeavesThatTheTreesFind)
{
    std::mt19937 generator(5);
    for (const auto& [type, featureType] :
        {std::pair("double", TFeatureType::Double), {"uchar", TFeatureType::UChar}, {"char", TFeatureType::Char}}) {
        CArray<CPtr<IClassificationTreeNode>> trees;
        for (int tree = 0; tree < 20; ++tree) {
            trees.Add(IClassificationTreeNode::Load(CXmlText(randomTree(generator, type, 6)).Root()));
        }
        const CFlatForest flat(trees);
        for (int object = 0; object < 200; ++object) {
            std::vector<double> values(4);
            const int lowest = featureType == TFeatureType::UChar ? 0 : -4;
            std::ranges::generate(values, [&] { return std::uniform_int_distribution(lowest, lowest + 8)(generator); });
            if (featureType == TFeatureType::Double && object % 7 == 0) {
                values[object % 4] = NAN;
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
            EXPECT_EQ(walk<double>(flat, raw, trees.Size()), expected) << type << ", object " << object;
        }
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
