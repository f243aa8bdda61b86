/*
 * Builds small regression trees in memory and checks how they predict, how they describe their
 * nodes and how they pass through the binary and XML forms. The helpers make one-level trees, run
 * a prediction and spell out the stored bytes of a leaf, so that a whole archive can be compared
 * byte for byte. Refusals come as an internal error, BadArchive or XmlError, and the tests pin
 * which of them is raised.
 */
#include "ModelSupport.h"
#include "Trees/RegressionTreeNodesImpl.h"

namespace Testing {

namespace {

// The left leaf answers -1 and the right one 1, so a prediction tells which way the branch went. A
// value equal to the threshold goes left.
CPtr<IRegressionTreeNode> node(TFeatureType type, double threshold, int index = 0)
{
    return New<CRegressionTreeBranchingNode>(
        index, threshold, type, New<CRegressionTreeLeaf>(-1).Ptr(), New<CRegressionTreeLeaf>(1).Ptr());
}

// T has to be the value type the tree was built for: char values given to a UChar tree are an
// internal error.
template<class T>
double predict(const IRegressionTreeNode& tree, std::vector<T> values)
{
    return tree.Predict(CSimpleFeaturesValues<T>(values));
}

CRegressionNodeInfo infoOf(const IRegressionTreeNode& tree)
{
    CRegressionNodeInfo info;
    tree.GetNodeInfo(info);
    return info;
}

CPtr<IRegressionTreeNode> fromXml(const std::string& xml)
{
    return IRegressionTreeNode::Load(CXmlText(xml).Root());
}

// A negative classIndex writes the class name in full, as the first leaf of an archive needs;
// later leaves refer to it by its index among the classes already written.
CBytes leafBytes(double value, int classIndex = -1)
{
    return (classIndex < 0 ? CBytes().NewClass("Folion.RegressionTreeLeaf") : CBytes().KnownClass(classIndex))
        .Small(3)
        .Double(value);
}

} // namespace

TEST(RegressionTree, ThresholdsKeepTheTypeOfTheValues)
{
    const auto bytes = node(TFeatureType::UChar, 2.9);
    EXPECT_EQ(predict<unsigned char>(*bytes, {2}), -1);
    EXPECT_EQ(predict<unsigned char>(*bytes, {3}), 1);
    // The threshold is rounded down, not towards zero: -0.5 becomes -1, so 0 goes right.
    // Truncation would make it 0 and send 0 left.
    const auto signedBytes = node(TFeatureType::Char, -0.5);
    EXPECT_EQ(predict<char>(*signedBytes, {-1}), -1);
    EXPECT_EQ(predict<char>(*signedBytes, {0}), 1);
    // A threshold outside the type wraps around in the constructor: 300 - 256 = 44 for UChar and
    // 254 - 256 = -2 for Char.
    EXPECT_EQ(infoOf(*node(TFeatureType::UChar, 300)).Value, 44);
    EXPECT_EQ(infoOf(*node(TFeatureType::Char, 254)).Value, -2);
    const auto doubles = node(TFeatureType::Double, 0.5, 1);
    EXPECT_EQ(predict<double>(*doubles, {9, 0.5}), -1);
    // NaN is not less than or equal to anything, so it goes right.
    EXPECT_EQ(predict<double>(*doubles, {9, NAN}), 1);
    const CRegressionNodeInfo info = infoOf(*doubles);
    EXPECT_EQ(std::tuple(info.FeatureIndex, info.Value, info.FeatureType), std::tuple(1, 0.5, TFeatureType::Double));
    EXPECT_EQ(infoOf(*doubles->GetLeftChild()).FeatureIndex, -1);
    EXPECT_EQ(infoOf(*doubles->GetRightChild()).Value, 1);
    EXPECT_EQ(doubles->GetLeftChild()->GetLeftChild(), nullptr);

    EXPECT_INTERNAL_ERROR(predict<double>(*doubles, {0}));
    EXPECT_INTERNAL_ERROR(predict<char>(*bytes, {0}));
    EXPECT_INTERNAL_ERROR(node(static_cast<TFeatureType>(3), 0));
    EXPECT_INTERNAL_ERROR(
        CRegressionTreeBranchingNode(0, 0, TFeatureType::Double, New<CRegressionTreeLeaf>().Ptr(), nullptr));
}

TEST(RegressionTree, BothFormsReadBack)
{
    const auto tree = New<CRegressionTreeBranchingNode>(
        1, -0.5, TFeatureType::Char, node(TFeatureType::Double, 0.25).Ptr(), New<CRegressionTreeLeaf>(3).Ptr());
    const std::string xml = ToXml(*tree);
    EXPECT_EQ(ToXml(*fromXml(xml)), xml);
    EXPECT_THAT(xml, testing::HasSubstr("Version=\"0\" FeatureType=\"char\" FeatureIndex=\"1\" Threshold=\"-1\""));
    EXPECT_THAT(xml, testing::HasSubstr("predictionValue=\"3\""));
    const std::string bytes = ToBytes(CPtr<IRegressionTreeNode>(tree));
    // A parent is written first, then its left subtree, then its right. The threshold takes the
    // width of its type: one byte 0xFF for the Char -1, a double for 0.25. The inner branch refers
    // to class 0, and the leaves after the first refer to class 1.
    EXPECT_EQ(bytes,
        CBytes()
            .NewClass("Folion.RegressionTreeBranchingNode")
            .Small(0)
            .Small(2)
            .Small(1)
            .Byte(0xFF)
            .KnownClass(0)
            .Small(0)
            .Small(0)
            .Small(0)
            .Double(0.25)
            .Raw(leafBytes(-1).Get())
            .Raw(leafBytes(1, 1).Get())
            .Raw(leafBytes(3, 1).Get())
            .Get());
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IRegressionTreeNode>>(bytes)), bytes);

    // Any version that is not negative reads the same.
    EXPECT_EQ(
        ToBytes(FromBytes<CPtr<IRegressionTreeNode>>(Replaced(leafBytes(2), "\x03", "\x07"))), leafBytes(2).Get());
    EXPECT_ERROR(
        BadArchive, FromBytes<CPtr<IRegressionTreeNode>>(Replaced(leafBytes(2), "\x03", CBytes().Small(-1).Get())));
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IRegressionTreeNode>>(CBytes().NewClass("Folion.RegressionTreeBranchingNode").Small(-1)));
    EXPECT_INTERNAL_ERROR(FromBytes<CPtr<IRegressionTreeNode>>(
        CBytes().NewClass("Folion.RegressionTreeBranchingNode").Small(0).Small(5)));
    // A child of another kind, and a missing child, which is an error only on the way that needs it.
    const std::string branch =
        CBytes().NewClass("Folion.RegressionTreeBranchingNode").Small(0).Small(0).Small(0).Double(0);
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IRegressionTreeNode>>(branch + CBytes().NewClass("Folion.ClassificationTreeLeaf").Get()));
    // The zero in place of the second child's class reads as a null pointer. -1 goes left and
    // finds 4; 1 goes right, and writing XML needs both children.
    const auto lopsided = FromBytes<CPtr<IRegressionTreeNode>>(branch + leafBytes(4).Get() + CBytes().Small(0).Get());
    EXPECT_EQ(predict<double>(*lopsided, {-1}), 4);
    EXPECT_INTERNAL_ERROR(predict<double>(*lopsided, {1}));
    EXPECT_INTERNAL_ERROR(ToXml(*lopsided));
}

TEST(RegressionTree, DamagedXmlIsRefused)
{
    const std::string xml = ToXml(*node(TFeatureType::UChar, 7, 1));
    EXPECT_EQ(infoOf(*fromXml(Replaced(xml, "\"uchar\"", "\"UCHAR\""))).FeatureType, TFeatureType::UChar);
    EXPECT_EQ(infoOf(*fromXml(Replaced(xml, "Version=\"0\"", "Version=\"7\""))).Value, 7);
    // Unlike the constructor, the XML reader does not wrap a threshold: -7 is refused for uchar.
    const std::pair<const char*, const char*> damages[] = {{"Version=\"0\"", ""}, {"Version=\"0\"", "Version=\"-1\""},
        {"\"uchar\"", "\"byte\""}, {"FeatureType=\"uchar\"", ""}, {"FeatureIndex=\"1\"", "FeatureIndex=\"1.5\""},
        {"Threshold=\"7\"", "Threshold=\"-7\""}, {"<Left", "<Other"}, {"<Right", "<Other"},
        {"predictionValue=\"-1\"", "predictionValue=\"\""}};
    for (const auto& [piece, replacement] : damages) {
        EXPECT_ERROR(XmlError, fromXml(Replaced(xml, piece, replacement))) << piece;
    }
}

TEST(RegressionTree, NoTreeNestsTooDeepToWalk)
{
    CPtr<IRegressionTreeNode> tree = New<CRegressionTreeLeaf>(0);
    // A leaf alone has depth 1, so MaxNestingDepth - 1 branches above it reach the limit exactly.
    for (int depth = 1; depth < MaxNestingDepth; ++depth) {
        tree = New<CRegressionTreeBranchingNode>(
            0, 0, TFeatureType::Double, tree.Ptr(), New<CRegressionTreeLeaf>(1).Ptr());
    }
    EXPECT_EQ(tree->GetDepth(), MaxNestingDepth);
    EXPECT_EQ(predict<double>(*tree, {0}), 0);
    EXPECT_INTERNAL_ERROR(CRegressionTreeBranchingNode(0, 0, TFeatureType::Double, tree.Ptr(), tree.Ptr()));
    // One level deeper than the forms allow.
    const std::string node = CBytes().Small(0).Small(0).Small(0).Double(0);
    // One branch here and MaxNestingDepth - 1 in the loop put the leaf at level MaxNestingDepth +
    // 1.
    std::string bytes = CBytes().NewClass("Folion.RegressionTreeBranchingNode").Get() + node;
    for (int depth = 1; depth < MaxNestingDepth; ++depth) {
        bytes += CBytes().KnownClass(0).Get() + node;
    }
    bytes += leafBytes(0).Get();
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IRegressionTreeNode>>(bytes));
    std::string xml = "<Root>";
    for (int depth = 0; depth <= MaxNestingDepth; ++depth) {
        xml += "<Left ExternalName=\"Folion.RegressionTreeBranchingNode\" Version=\"0\" FeatureType=\"double\" "
               "FeatureIndex=\"0\" Threshold=\"0\">";
    }
    for (int depth = 0; depth <= MaxNestingDepth; ++depth) {
        xml += "</Left>";
    }
    // These elements also lack a Right child, which is an XmlError too, so the text is checked to
    // tell the refusals apart.
    EXPECT_THAT(ErrorTextOf([&] { fromXml(xml + "</Root>"); }), testing::HasSubstr("deeper"));
}

} // namespace Testing
