/*
 * Tests the image classifier body that cuts a wide image into windows, has an inner body classify
 * them and averages the answers. The inner body is a fake that notes the windows and batch sizes
 * it gets in a shared journal, so a test calls the outer body and then reads the journal for the
 * cuts or the result array for the means. The outer body is mostly loaded from XML text built for
 * the case; the last test checks the stored forms, XML and archive.
 */
#include "FakeModels.h"
#include "ModelSupport.h"

using namespace Folion;
using namespace Testing;

namespace {

std::string windowsXml(int width, int maxCount, int innerBatchSize = 0)
{
    return R"(<ClassifierBody ExternalName="Folion.WindowsBasedImageClassifierBody" Version="0" WindowHeight="3" WindowWidth=")"
        + std::to_string(width) + "\" MaxWindowsCount=\"" + std::to_string(maxCount)
        + R"("><WindowClassifier ExternalName="Testing.FakeBody" BatchSize=")" + std::to_string(innerBatchSize)
        + "\"/></ClassifierBody>";
}

CPtr<IImageClassifierBody> windowsBody(int width, int maxCount, int innerBatchSize = 0)
{
    return IImageClassifierBody::Load(CXmlText(windowsXml(width, maxCount, innerBatchSize)).Root());
}

std::vector<double> valuesOf(const CFloatVector& vector)
{
    return {vector.begin(), vector.end()};
}

class WindowsBody : public testing::Test {
protected:
    // The journal outlives a test, so windows left by an earlier one would be counted here.
    void SetUp() override { CBodyJournal::Clear(); }
};

TEST_F(WindowsBody, SpreadsWindowsOverTheWidth)
{
    CRandomImages random(3);
    // One window for each full 30 pixels, up to MaxCount, with the first at the left edge and the
    // last at the right: for 101 the free 71 pixels split into steps of 35.5, and the middle
    // window starts at 35. A single window is centred: (59 - 30) / 2 gives 14.
    struct {
        int PaddedWidth, MaxCount;
        std::vector<int> Lefts;
    } const cases[] = {
        {100, 5, {0, 35, 70}}, {101, 5, {0, 35, 71}}, {100, 1, {35}}, {30, 5, {0}}, {59, 5, {14}}, {60, 5, {0, 30}}};
    for (const auto& c : cases) {
        CBodyJournal::Clear();
        // The image lies inside margins, which are white in the windows too.
        const CPixels inner = random.Pixels(c.PaddedWidth - 4, 2);
        // Three white columns on the left, one on the right and one row on top make up the full
        // width and the height of 3. At is asked outside inner here and must give white.
        const CPixels padded = CPixels::Make(c.PaddedWidth, 3, [&](int x, int y) { return inner.At(x - 3, y - 1); });
        CArray<CFloatVector> result;
        windowsBody(30, c.MaxCount)->EstimateProbabilities({CRleImageWithPadding(inner.ToRle(), 3, 1, 1, 0)}, result);
        const auto& windows = CBodyJournal::Get().RleImages;
        ASSERT_EQ(windows.size(), c.Lefts.size()) << c.PaddedWidth;
        for (std::size_t index = 0; index < windows.size(); ++index) {
            EXPECT_EQ(CPixels::Of(windows[index].CreatePaddedImage(300)),
                padded.Cut({c.Lefts[index], 0, c.Lefts[index] + 30, 3}))
                << c.PaddedWidth << ", window " << index;
        }
    }
}

TEST_F(WindowsBody, WidensANarrowImageOnBothSides)
{
    // A width of 20 lacks 10 columns, 5 for each side; 21 lacks 9, and the odd one goes to the
    // right.
    for (const auto& [width, left, right] : {std::array{20, 5, 5}, {21, 4, 5}}) {
        CBodyJournal::Clear();
        CArray<CFloatVector> result;
        windowsBody(30, 5)->EstimateProbabilities(
            {CRleImageWithPadding(CPixels::Draw({"#", ".", "#"}).ToRle(), 1, 0, width - 2, 0)}, result);
        ASSERT_EQ(CBodyJournal::Get().RleImages.size(), 1u);
        const CRleImageWithPadding& window = CBodyJournal::Get().RleImages[0];
        // The added columns go on top of the padding that the image already had.
        EXPECT_EQ(window.GetLeftPadding(), 1 + left);
        EXPECT_EQ(window.GetRightPadding(), width - 2 + right);
        EXPECT_EQ(window.GetPaddedImageSize(), (CSize{30, 3}));
    }
}

TEST_F(WindowsBody, GivesEachImageTheMeanOfItsWindows)
{
    // The fake answers window n with (n, 10 n).
    const CPixels wide = CPixels::Make(100, 3, [](int x, int) { return x % 3 == 0; });
    // The old content must be replaced, neither kept nor averaged in.
    CArray<CFloatVector> result{{5, 5}};
    windowsBody(30, 5)->EstimateProbabilities(
        {CRleImageWithPadding(wide.ToRle()), CRleImageWithPadding(wide.Cut({0, 0, 40, 3}).ToRle())}, result);
    ASSERT_EQ(result.Size(), 2);
    // Windows are numbered through the whole call: the first image has 0, 1 and 2, mean 1, and the
    // second, 40 wide, has only window 3.
    EXPECT_EQ(valuesOf(result[0]), (std::vector<double>{1, 10}));
    EXPECT_EQ(valuesOf(result[1]), (std::vector<double>{3, 30}));
}

TEST_F(WindowsBody, ClassifiesTheWindowsInBatchesOfTheInnerBody)
{
    const CArray<CRleImageWithPadding> images{
        CRleImageWithPadding(CPixels::Make(100, 3, [](int, int) { return 0; }).ToRle()),
        CRleImageWithPadding(CPixels::Make(60, 3, [](int, int) { return 1; }).ToRle())};
    CArray<CFloatVector> result;
    windowsBody(30, 5, 2)->EstimateProbabilities(images, result);
    // 3 windows and 2 make 5. They are batched without regard to the image, so the second batch
    // takes the last window of the first image and the first of the second.
    EXPECT_EQ(CBodyJournal::Get().BatchSizes, (std::vector{2, 2, 1}));
    // Windows 3 and 4 fall into different batches and still average to 3.5.
    EXPECT_EQ(valuesOf(result[1]), (std::vector<double>{3.5, 35}));
    CBodyJournal::Clear();
    windowsBody(30, 5, 5)->EstimateProbabilities(images, result);
    EXPECT_EQ(CBodyJournal::Get().BatchSizes, (std::vector{5}));
    EXPECT_EQ(windowsBody(30, 5, 5)->GetBatchSize(), 5);
}

TEST_F(WindowsBody, RefusesWhatItCannotCut)
{
    CArray<CFloatVector> result;
    const CPtr<IImageClassifierBody> body = windowsBody(30, 5);
    EXPECT_INTERNAL_ERROR(body->EstimateProbabilities(
        {CRleImageWithPadding(CPixels::Make(40, 3, [](int, int) { return 0; }).ToRle(), 0, 0, 0, 1)}, result));
    EXPECT_INTERNAL_ERROR(body->EstimateProbabilities({CRleImageWithPadding(CRLEImage())}, result));
    CPointerArray<CArray<CPtr<const Image::IImage>>> samples;
    samples.Add(std::make_unique<CArray<CPtr<const Image::IImage>>>());
    samples[0]->Add(CPixels::Make(40, 3, [](int x, int) { return x == 7; }).ToImage().Ptr());
    body->EstimateProbabilities(samples, result);
    EXPECT_EQ(result.Size(), 1);
    // A sample of one image is accepted; a second image in the same sample is not.
    samples[0]->Add(samples[0]->First());
    EXPECT_INTERNAL_ERROR(body->EstimateProbabilities(samples, result));
    // Created by name and never loaded, the body refuses even an empty list.
    EXPECT_INTERNAL_ERROR(CreateObject<IImageClassifierBody>(L"Folion.WindowsBasedRleImageClassifierBody")
                              ->EstimateProbabilities(CArray<CRleImageWithPadding>(), result));
}

TEST_F(WindowsBody, ReadsAndChecksItsStoredForms)
{
    EXPECT_ERROR(XmlError, windowsBody(30, 0));
    EXPECT_ERROR(XmlError, windowsBody(0, 3));
    const std::string text = windowsXml(30, 5);
    for (const auto& [pieceText, replacementText] :
        {std::pair{"Version=\"0\"", "Version=\"-2\""}, {"WindowHeight=\"3\"", ""}, {"WindowClassifier", "Inner"}}) {
        // Copies, which a lambda can take.
        const std::string piece = pieceText, replacement = replacementText;
        EXPECT_ERROR(XmlError, IImageClassifierBody::Load(CXmlText(Replaced(text, piece, replacement)).Root()));
    }
    const CPtr<IImageClassifierBody> body = windowsBody(30, 5);
    const CXmlText stored("<ClassifierBody/>");
    CXMLElement root = stored.Root();
    body->Store(root);
    EXPECT_THAT(stored.Text(), testing::HasSubstr(R"(WindowHeight="3" WindowWidth="30" MaxWindowsCount="5")"));
    const CBytes record = CBytes().Small(0).Int(3).Int(30).Int(5).NewClass("Testing.FakeBody").Int(0).Int(2).Byte(0);
    // The class name picks the type on reading and is not written by the body itself, so the
    // output equals the record without it.
    EXPECT_EQ(ToBytes(*FromBytes<CPtr<IImageClassifierBody>>(
                  CBytes().NewClass("Folion.WindowsBasedImageClassifierBody").Raw(record.Get()))),
        record.Get());
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IImageClassifierBody>>(
            CBytes()
                .NewClass("Folion.WindowsBasedImageClassifierBody")
                .Raw(Replaced(record, CBytes().Int(5).Get(), CBytes().Int(0).Get()))));
}

} // namespace
