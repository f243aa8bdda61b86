/*
 * Checks the convolution of run-length coded black-and-white images against a plain sum over
 * pixels, and the input layer that uses such convolutions. Random kernels and images go through
 * one calculator twice, as a whole image and as content with margins, and both results must match
 * the plain sum within 1e-3. The convolution tests repeat for each instruction set handed to their
 * fixture. The layer tests run once: they follow raw sums through Finish to the activation and
 * expect malformed XML and archives to be refused.
 */
#include "Cnn/CnnInputLayer.h"
#include "ImageSupport.h"
#include "InstructionSetSupport.h"

using namespace Folion;
using namespace Folion::CNN;
using namespace Testing;

namespace {

// The calculators and the layer take true for the scalar form, but CMatrix3 takes true for the
// vector form, so kernels are made with form == Vector.
constexpr bool Scalar = true;
constexpr bool Vector = false;

class RleConvolution : public CInstructionSetTest {};

INSTANTIATE_TEST_SUITE_P(, RleConvolution, testing::ValuesIn(RunnableInstructionSets()), InstructionSetTestName);

// k x k x count random weights, not turned.
CMatrix3 randomKernels(CRandomImages& random, int k, int count, bool form)
{
    CMatrix3 kernels(k, k, count, form == Vector);
    float* values = kernels.GetPtrRW();
    // Cells lie Stride() values apart, which can be more than count. Only the first count values
    // of a cell are written here.
    for (int cell = 0; cell < k * k; ++cell) {
        for (int n = 0; n < count; ++n) {
            // Multiples of 1/256 up to 3.90625 either way, which a float holds exactly, so the
            // weights bring no rounding into the comparison.
            values[cell * kernels.Stride() + n] = static_cast<float>(random.Int(-1000, 1000)) / 256;
        }
    }
    return kernels;
}

// Pixel by pixel: kernel element (r, s) meets pixel (y + k - 1 - r, x + k - 1 - s).
double naiveConvolution(const CPixels& pixels, const CMatrix3& kernels, int y, int x, int n)
{
    const int k = kernels.Rows();
    double sum = 0;
    for (int r = 0; r < k; ++r) {
        for (int s = 0; s < k; ++s) {
            // With k = 3, element (0, 0) for the result cell x = 2, y = 1 meets pixel (4, 3), the
            // case of the corner test below.
            sum += pixels.At(x + k - 1 - s, y + k - 1 - r) * kernels.Cell(r, s)[n];
        }
    }
    return sum;
}

void expectNaiveConvolutions(const CMatrix3& result, const CPixels& pixels, const CMatrix3& kernels)
{
    // Only places where the kernel lies wholly inside the image count: 7 columns and k = 3 give 5.
    // A failed ASSERT leaves this helper alone, and the calling test goes on.
    ASSERT_EQ(result.Rows(), pixels.Height - kernels.Rows() + 1);
    ASSERT_EQ(result.Columns(), pixels.Width - kernels.Rows() + 1);
    for (int y = 0; y < result.Rows(); ++y) {
        for (int x = 0; x < result.Columns(); ++x) {
            // Runs to the stride, not to the number of kernels, so the filler values after the
            // last kernel must come out as zero.
            for (int n = 0; n < result.Stride(); ++n) {
                const double expected = n < kernels.Channels() ? naiveConvolution(pixels, kernels, y, x, n) : 0;
                ASSERT_NEAR(result.Cell(y, x)[n], expected, 1e-3) << "at " << x << ", " << y << " of kernel " << n;
            }
        }
    }
}

TEST_P(RleConvolution, EqualsThePixelWiseConvolutionOnRandomImages)
{
    CRandomImages random(7);
    for (int round = 0; round < 400; ++round) {
        const bool form = round % 2 == 0 ? Scalar : Vector;
        const int k = random.Int(1, 5);
        // Up to 12 kernels: in the vector form, strides of 4, 8 and 12 values, of which eight lanes at a time take
        // those of 8 where the processor has them.
        const CMatrix3 kernels = randomKernels(random, k, random.Int(1, 12), form);
        // Strokes that touch the content's borders and margins of 0 to 3 columns and rows.
        const CPixels content = random.Pixels(random.Int(1, 26), random.Int(1, 10));
        const int left = random.Int(0, 3);
        const int top = random.Int(0, 3);
        // The second term keeps the image at least k wide, since a smaller one is refused. Content
        // of 1 column with k = 5 and no left margin gets 4 more on the right.
        const int right = random.Int(0, 3) + std::max(k - content.Width - left, 0);
        const int bottom = random.Int(0, 3) + std::max(k - content.Height - top, 0);
        // The margins read content at coordinates outside it, such as x - left = -left, and rely
        // on At giving white there.
        const CPixels pixels = CPixels::Make(content.Width + left + right, content.Height + top + bottom,
            [&](int x, int y) { return content.At(x - left, y - top); });
        SCOPED_TRACE(testing::PrintToString(pixels) + "\nkernel side " + std::to_string(k));

        CRleImageConvolutionsCalculator calculator(kernels, {pixels.Width, pixels.Height}, form);
        // The same calculator serves both calls, so anything left over from the first image would
        // show up in the second result.
        expectNaiveConvolutions(calculator.Calculate(pixels.ToImage()), pixels, kernels);
        expectNaiveConvolutions(
            calculator.Calculate(CRleImageWithPadding(content.ToRle(), left, top, right, bottom)), pixels, kernels);
    }
}

TEST_P(RleConvolution, APixelReachesOneCellThroughAKernelCorner)
{
    for (const bool form : {Scalar, Vector}) {
        CMatrix3 kernels(3, 3, 1, form == Vector);
        kernels.GetPtrRW()[0] = 1;
        CPixels pixels = CPixels::Make(7, 6, [](int x, int y) { return x == 4 && y == 3; });
        CRleImageConvolutionsCalculator calculator(kernels, {7, 6}, form);
        const CMatrix3 result = calculator.Calculate(pixels.ToImage());
        for (int y = 0; y < result.Rows(); ++y) {
            for (int x = 0; x < result.Columns(); ++x) {
                // The corner element reaches k - 1 = 2 pixels right and down, so the pixel (4, 3)
                // lands in cell (2, 1) and in no other. One weight of 1 makes an exact comparison
                // possible.
                EXPECT_EQ(result.Cell(y, x)[0], x == 2 && y == 1 ? 1 : 0) << x << ", " << y;
            }
        }
    }
}

TEST_P(RleConvolution, RefusesSizesThatDoNotFit)
{
    const CMatrix3 kernels(3, 3, 2, true);
    EXPECT_ERROR("InternalError CNNRleImageConvolutionsCalculator 41",
        CRleImageConvolutionsCalculator(CMatrix3(3, 2, 1, true), {5, 5}, Vector));
    // Sizes are width, then height: here the height of 2 is below the kernel side of 3, in the
    // next check the width.
    EXPECT_ERROR(
        "InternalError CNNRleImageConvolutionsCalculator 42", CRleImageConvolutionsCalculator(kernels, {5, 2}, Vector));
    EXPECT_ERROR(
        "InternalError CNNRleImageConvolutionsCalculator 43", CRleImageConvolutionsCalculator(kernels, {2, 5}, Vector));
    // Kernels laid out for the scalar form are refused by a vector calculator.
    EXPECT_ERROR("InternalError CNNRleImageConvolutionsCalculator 47",
        CRleImageConvolutionsCalculator(CMatrix3(3, 3, 2, false), {5, 5}, Vector));
    CRleImageConvolutionsCalculator calculator(kernels, {20, 20}, Vector);
    EXPECT_ERROR("InternalError CNNRleImageConvolutionsCalculator 62",
        calculator.Calculate(CPixels::Make(19, 20, [](int, int) { return 0; }).ToImage()));
    const CRLEImage ten = CPixels::Make(10, 10, [](int x, int y) { return x == y; }).ToRle();
    // Margins of 5 round a side of 10 make exactly 20 and pass. Below, a right margin of 4 leaves
    // the width at 19, one column short.
    calculator.Calculate(CRleImageWithPadding(ten, 5, 5, 5, 5));
    EXPECT_ERROR("InternalError CNNRleImageConvolutionsCalculator 84",
        calculator.Calculate(CRleImageWithPadding(ten, 5, 5, 4, 5)));
}

TEST(InputLayer, AWhiteImageGivesTheActivationOfTheFreeTerms)
{
    for (const bool form : {Scalar, Vector}) {
        CInputLayer layer(form);
        layer.AddKernel({CFloatMatrix(3, 3, 1.0), 0});
        layer.AddKernel({CFloatMatrix(3, 3, 1.0), 2});
        CMatrix3 result =
            layer.GetCalculator({6, 5}).Calculate(CPixels::Make(6, 5, [](int, int) { return 0; }).ToImage());
        // Called for its effect alone, as the pointer is dropped: write access is taken before
        // Finish changes the matrix in place.
        result.GetPtrRW();
        layer.Finish(result);
        // White pixels make every sum 0, leaving the free terms 0 and 2. Cell (2, 3) is the last
        // of 3 rows by 4 columns. The activation takes 2 to exactly 0.875, where the logistic
        // function would give about 0.881.
        EXPECT_EQ(result.Cell(2, 3)[0], 0.5f);
        EXPECT_EQ(result.Cell(0, 0)[1], 0.875f);
        // The calculator keeps its raw convolutions for the next image.
        CMatrix3 again =
            layer.GetCalculator({6, 5}).Calculate(CPixels::Make(6, 5, [](int, int) { return 1; }).ToImage());
        // Nine black pixels under weights of 1, still without the free term of 2 because Finish
        // has not run on this result.
        EXPECT_EQ(again.Cell(0, 0)[1], 9);
    }
}

TEST(InputLayer, ReadsItsXmlFormAndRefusesKernelsOfAnotherSize)
{
    const std::string text = R"(<InputLayer ActivationFunctionType="SIGMOID">
        <Kernel FreeTerm="1.5"><Matrix><Row Value="1	2	"/><Row Value="3	4	"/></Matrix></Kernel></InputLayer>)";
    const auto layer = CInputLayer::Load(CXmlText(text).Root());
    ASSERT_EQ(layer->GetKernels().Size(), 1);
    EXPECT_EQ(layer->GetKernels()[0].FreeTerm, 1.5);
    EXPECT_EQ(layer->GetKernels()[0].Matrix[1][0], 3);
    // Without its second row the matrix is 1 by 2, no longer square.
    EXPECT_ERROR(XmlError, CInputLayer::Load(CXmlText(Replaced(text, "<Row Value=\"3	4	\"/>", "")).Root()));
    EXPECT_ERROR(XmlError, CInputLayer::Load(CXmlText(Replaced(text, "SIGMOID", "Linear")).Root()));
    EXPECT_ERROR(XmlError, CInputLayer::Load(CXmlText("<InputLayer ActivationFunctionType=\"Sigmoid\"/>").Root()));
    EXPECT_ERROR(XmlError,
        CInputLayer::Load(
            CXmlText(Replaced(text, "</InputLayer>",
                         "<Kernel FreeTerm=\"0\"><Matrix><Row Value=\"1	\"/></Matrix></Kernel></InputLayer>"))
                .Root()));
    // An archive with kernels of two sizes is damaged too.
    const CBytes twoSizes = CBytes()
                                .Small(0)
                                .Int(2)
                                .Small(0)
                                .Int(1)
                                .Int(1)
                                .Doubles({1})
                                .Double(0)
                                .Small(0)
                                .Int(2)
                                .Int(2)
                                .Doubles({1, 2, 3, 4})
                                .Double(0)
                                .Small(0);
    // The kernels are 1 by 1 and 2 by 2, each sound by itself; only their difference in size makes
    // the load fail.
    EXPECT_ERROR(BadArchive, LoadBytes(twoSizes, [](CArchive& archive) { CInputLayer(true).Serialize(archive); }));
}

} // namespace
