/*
 * Tests decision trees at two levels: bare nodes, which compare one feature with a threshold and
 * pass the question to a child until a leaf names the target, and the classifier that wraps a root
 * node with features and targets. Nodes come from handwritten bytes or XML, are asked for answers,
 * and are stored again to show that older versions turn into the current one. The rest covers
 * damaged input, null children, targets out of range and nesting beyond the limit.
 */
#include "ModelSupport.h"
#include "Trees/ClassificationTree.h"

namespace Testing {

namespace {

// Bytes of nodes in their current versions.
CBytes leafBytes(int target)
{
    return CBytes().NewClass("Folion.ClassificationTreeLeaf").Small(3).Small(target);
}

// A double node on value 0 whose children are leaves of targets 0 and 1. The archive knows as many classes before.
CBytes doubleNodeBytes(double threshold, int classesBefore = 0)
{
    // The archive numbers classes from 0 in order of first appearance, and a later object gives
    // only the number. With nothing before it the node is class 0 and the leaf class 1; inside a
    // tree, which takes 0 itself, the leaf is class 2, hence classesBefore = 1.
    return CBytes()
        .NewClass("Folion.ClassificationTreeBranchingNode")
        .Small(2)
        .Small(0)
        .Small(0)
        .Double(threshold)
        .Raw(leafBytes(0).Get())
        .KnownClass(classesBefore + 1)
        .Small(3)
        .Small(1);
}

// The threshold is passed as text so that a test can write values that do not fit the type. The
// leaves carry no version, and the loader accepts them so.
std::string nodeXml(const std::string& type, int index, const std::string& threshold)
{
    return "<Root ExternalName=\"Folion.ClassificationTreeBranchingNode\" Version=\"2\" FeatureType=\"" + type
        + "\" FeatureIndex=\"" + std::to_string(index) + "\" Threshold=\"" + threshold + "\">"
        + "<Left ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\"0\"/>"
        + "<Right ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\"1\"/></Root>";
}

CPtr<IClassificationTreeNode> nodeFromXml(const std::string& xml)
{
    return IClassificationTreeNode::Load(CXmlText(xml).Root());
}

// T picks the container of the values, which must match the type of the nodes on the way.
template<class T>
int answer(const IClassificationTreeNode& node, std::vector<T> values)
{
    return node.Classify(CSimpleFeaturesValues<T>(values));
}

} // namespace

TEST(ClassificationTree, BranchesCompareInTheirOwnType)
{
    const auto doubles = nodeFromXml(nodeXml("double", 1, "0.5"));
    // The 9 is a decoy at index 0; the node reads index 1. A value below the threshold goes left,
    // an equal one goes right.
    EXPECT_EQ(answer<double>(*doubles, {9, 0.4999}), 0);
    EXPECT_EQ(answer<double>(*doubles, {9, 0.5}), 1);
    // A NaN is not below the threshold, so it goes right.
    EXPECT_EQ(answer<double>(*doubles, {9, NAN}), 1);
    // A leaf gives its own target the full 1024 and other targets 0.
    EXPECT_EQ(doubles->EstimateProbability(CDoubleSimpleFeaturesValues(std::vector{0.0, 0.0}), 0).Units(), 1024);
    EXPECT_EQ(doubles->EstimateProbability(CDoubleSimpleFeaturesValues(std::vector{0.0, 0.0}), 1).Units(), 0);

    const auto bytes = nodeFromXml(nodeXml("UCHAR", 0, "200"));
    EXPECT_EQ(answer<unsigned char>(*bytes, {199}), 0);
    EXPECT_EQ(answer<unsigned char>(*bytes, {200}), 1);
    const auto signedBytes = nodeFromXml(nodeXml("char", 0, "-1"));
    // Taken as an unsigned byte, -2 would be 254 and go right.
    EXPECT_EQ(answer<char>(*signedBytes, {-2}), 0);
    // 0xFF is -1 as a signed byte, equal to the threshold, so it goes right.
    EXPECT_EQ(answer<char>(*signedBytes, {static_cast<char>(0xFF)}), 1);
    EXPECT_THAT(ToXml(*signedBytes), testing::HasSubstr("FeatureType=\"char\" FeatureIndex=\"0\" Threshold=\"-1\""));

    // What the node cannot read is refused, not read past.
    EXPECT_INTERNAL_ERROR(answer<double>(*doubles, {0}));
    // There are enough values here, so it is their type alone that is refused.
    EXPECT_INTERNAL_ERROR(answer<unsigned char>(*doubles, {0, 0}));
    EXPECT_INTERNAL_ERROR(answer<char>(*bytes, {0}));
}

TEST(ClassificationTree, CountsItsNodes)
{
    // A leaf on the left, a node with two leaves on the right.
    const std::string right = Replaced(Replaced(nodeXml("double", 0, "1"), "<Root", "<Right"), "</Root>", "</Right>");
    // The right leaf of the outer node gives way to the inner node, so values below 0 stop at the
    // outer left leaf, those from 0 up to 1 at the inner left one, and those from 1 on reach
    // target 1.
    const auto root = nodeFromXml(Replaced(
        nodeXml("double", 0, "0"), "<Right ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\"1\"/>", right));
    // The depth counts nodes and not edges: outer node, inner node, leaf. The five nodes are two
    // branching ones and three leaves.
    EXPECT_EQ(root->GetDepth(), 3);
    EXPECT_EQ(root->GetNodesCount(), 5);
    EXPECT_EQ(answer<double>(*root, {-1}), 0);
    EXPECT_EQ(answer<double>(*root, {0.5}), 0);
    EXPECT_EQ(answer<double>(*root, {1}), 1);
}

TEST(ClassificationTree, EveryNodeVersionIsRead)
{
    const auto read = [](const CBytes& bytes) { return FromBytes<CPtr<IClassificationTreeNode>>(bytes); };
    // Version 0: an unsigned byte node with an int32 index and an int32 threshold.
    const auto old = read(CBytes()
                              .NewClass("Folion.ClassificationTreeBranchingNode")
                              .Small(0)
                              .Int(1)
                              .Int(0x1C8)
                              .Raw(leafBytes(0).Get())
                              .KnownClass(1)
                              .Small(3)
                              .Small(1));
    // Only the low byte of the old threshold counts: 0x1C8 becomes 0xC8. Kept whole, it would be
    // 456, which no unsigned byte reaches, and the next check could not give 1.
    EXPECT_EQ(answer<unsigned char>(*old, {0, 0xC7}), 0);
    EXPECT_EQ(answer<unsigned char>(*old, {0, 0xC8}), 1);
    // Version 1 has the type and a double threshold already, but the index is still a full
    // integer; version 2 stores it small.
    const auto first = read(CBytes()
                                .NewClass("Folion.ClassificationTreeBranchingNode")
                                .Small(1)
                                .Small(0)
                                .Int(0)
                                .Double(3)
                                .Raw(leafBytes(0).Get())
                                .KnownClass(1)
                                .Small(3)
                                .Small(1));
    EXPECT_EQ(answer<double>(*first, {2.5}), 0);
    // Storing writes the current version, whichever one was read.
    EXPECT_EQ(ToBytes(first), doubleNodeBytes(3).Get());
    // An unknown type number is an internal error, while the version below 0 two lines down is
    // BadArchive.
    EXPECT_INTERNAL_ERROR(read(CBytes().NewClass("Folion.ClassificationTreeBranchingNode").Small(1).Small(2).Int(0)));
    EXPECT_INTERNAL_ERROR(read(CBytes().NewClass("Folion.ClassificationTreeBranchingNode").Small(2).Small(3)));
    EXPECT_ERROR(BadArchive, read(CBytes().NewClass("Folion.ClassificationTreeBranchingNode").Small(-1)));

    // The leaf kept its target as a full integer in version 0 and as a small one since; version 2
    // alone has a double after it, which is read and dropped.
    const std::pair<CBytes, int> leaves[] = {{CBytes().Small(0).Int(7), 7}, {CBytes().Small(1).Small(7), 7},
        {CBytes().Small(2).Small(7).Double(0.5), 7}, {CBytes().Small(3).Small(7), 7}};
    for (const auto& [body, target] : leaves) {
        const auto leaf = read(CBytes().NewClass("Folion.ClassificationTreeLeaf").Raw(body.Get()));
        // The values are empty because a leaf answers without looking at them.
        EXPECT_EQ(leaf->Classify(CDoubleSimpleFeaturesValues()), target);
        EXPECT_EQ(ToBytes(leaf), leafBytes(target).Get());
    }
    EXPECT_ERROR(BadArchive, read(CBytes().NewClass("Folion.ClassificationTreeLeaf").Small(-1)));
    // A null child is read, and is an error only on the way that needs it.
    const auto lopsided = read(CBytes()
                                   .NewClass("Folion.ClassificationTreeBranchingNode")
                                   .Small(2)
                                   .Small(0)
                                   .Small(0)
                                   .Double(0)
                                   .Small(0)
                                   .Raw(leafBytes(1).Get()));
    // The value 1 is not below 0 and goes right, past the null child; -1 goes left and meets it.
    EXPECT_EQ(answer<double>(*lopsided, {1}), 1);
    EXPECT_INTERNAL_ERROR(answer<double>(*lopsided, {-1}));
    // The depth depends on both children, so the null one cannot be avoided.
    EXPECT_INTERNAL_ERROR(lopsided->GetDepth());
}

TEST(ClassificationTree, AsAClassifierChecksItsTargets)
{
    // The dropped bytes come straight after the version; below, only version 1 is given any. The
    // targets are named Id0, Id1 and so on, while the node under them always has leaves for
    // targets 0 and 1, whatever the count.
    const auto treeBytes = [](int version, const CBytes& dropped, int targetsCount) {
        CBytes bytes =
            CBytes().NewClass("Folion.ClassificationTree").Small(version).Raw(dropped.Get()).Params("T", {"A"});
        bytes.Int(targetsCount);
        for (int target = 0; target < targetsCount; ++target) {
            bytes.Target("Id" + std::to_string(target));
        }
        return bytes.Raw(doubleNodeBytes(0.5, 1).Get());
    };
    const auto tree = FromBytes<CPtr<IClassifier>>(treeBytes(1, CBytes().Small(4), 2));
    // The extra field of version 1 is gone, and the tree is stored as version 2.
    EXPECT_EQ(ToBytes(tree), treeBytes(2, {}, 2).Get());
    EXPECT_EQ(tree->Classify(MakeFeatures({L"A"}, {1.0})), 1);
    EXPECT_EQ(tree->EstimateProbability(MakeFeatures({L"A"}, {1.0}), 1).Units(), 1024);
    EXPECT_INTERNAL_ERROR(tree->EstimateProbability(MakeFeatures({L"A"}, {1.0}), 2));
    EXPECT_INTERNAL_ERROR(tree->Classify(MakeFeatures({L"B"}, {1.0})));

    // The leaf on the right names a target that the tree does not have.
    const auto short_ = FromBytes<CPtr<IClassifier>>(treeBytes(0, {}, 1));
    // The load does not compare the leaves with the targets: the left leaf still answers, and the
    // error comes only when the right one is reached.
    EXPECT_EQ(short_->Classify(MakeFeatures({L"A"}, {0.0})), 0);
    EXPECT_INTERNAL_ERROR(short_->Classify(MakeFeatures({L"A"}, {1.0})));
    // The list starts with a target of its own to show that GetTargets replaces the contents and
    // does not add to them.
    CClassificationTargets targets{CClassificationTarget(L"Old")};
    short_->GetTargets(targets);
    EXPECT_EQ(targets, CClassificationTargets{CClassificationTarget(L"Id0")});

    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(treeBytes(-1, {}, 0)));
    const std::string xml = ToXml(*tree);
    EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, "Version=\"2\" ", "")));
    // Renamed children; the document's root is a "Root" too, and closes last.
    const std::string node = "ExternalName=\"Folion.ClassificationTreeBranchingNode\"";
    // Opening and closing tags are renamed together, so the text stays well formed and the missing
    // child is what gets reported.
    const std::array<std::string, 3> children[] = {
        {"<Targets>", "<Other>", "</Targets>"}, {"<Root " + node, "<Other " + node, "</Root>"}};
    for (const auto& [opening, renamed, closing] : children) {
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(Replaced(xml, opening, renamed), closing, "</Other>")));
    }
}

TEST(ClassificationTree, DamagedNodesAreRefused)
{
    const std::string xml = nodeXml("double", 1, "0.5");
    const std::pair<const char*, const char*> damages[] = {{"Version=\"2\"", ""}, {"Version=\"2\"", "Version=\"-1\""},
        {"FeatureType=\"double\"", "FeatureType=\"float\""}, {"FeatureType=\"double\"", ""},
        {"FeatureIndex=\"1\"", "FeatureIndex=\"x\""}, {"Threshold=\"0.5\"", "Threshold=\"\""}, {"<Left", "<Other"},
        {"<Right", "<Other"}, {"Target=\"0\"", "Target=\"zero\""}};
    for (const auto& [piece, replacement] : damages) {
        EXPECT_ERROR(XmlError, nodeFromXml(Replaced(xml, piece, replacement))) << piece;
    }
    EXPECT_ERROR(XmlError, nodeFromXml(Replaced(nodeXml("uchar", 1, "256"), "", "")));
    // Version 0 reads no type, and is an unsigned byte node.
    const auto old = nodeFromXml(Replaced(Replaced(xml, "Version=\"2\"", "Version=\"0\""), "0.5", "7"));
    // The text still says double, yet the node takes unsigned bytes, and 6 is below the threshold
    // of 7.
    EXPECT_EQ(answer<unsigned char>(*old, {0, 6}), 0);
}

TEST(ClassificationTree, TooDeepATreeIsAnErrorInBothForms)
{
    const int depth = MaxNestingDepth + 1;
    CBytes bytes;
    // Each level is a node with a null left child, so the next level becomes its right child. The
    // class is named once and then referred to as number 0.
    for (int level = 0; level < depth; ++level) {
        (level == 0 ? bytes.NewClass("Folion.ClassificationTreeBranchingNode") : bytes.KnownClass(0))
            .Small(2)
            .Small(0)
            .Small(0)
            .Double(0)
            .Small(0);
    }
    // The leaf completes the chain, which leaves the depth as the only thing wrong with these
    // bytes.
    bytes.Raw(leafBytes(0).Get());
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassificationTreeNode>>(bytes));

    std::string xml;
    for (int level = 0; level < depth; ++level) {
        xml += "<Left ExternalName=\"Folion.ClassificationTreeBranchingNode\" Version=\"2\" FeatureType=\"double\" "
               "FeatureIndex=\"0\" Threshold=\"0\">";
    }
    for (int level = 0; level < depth; ++level) {
        xml += "</Left>";
    }
    // The levels have no Right element, which is an error by itself. The text is therefore
    // checked, to make sure that it was the depth that stopped the load.
    EXPECT_THAT(ErrorTextOf([&] { nodeFromXml(xml); }), testing::HasSubstr("deeper"));
}

} // namespace Testing
