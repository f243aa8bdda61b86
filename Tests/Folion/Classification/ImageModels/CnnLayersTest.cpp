/*
 * Checks the average pooling, convolutional and output layers, in a scalar form and in a vector
 * form that pads the channels of each cell. Inputs come from makeMatrix, random kernels from
 * randomMatrices with fixed seeds, and results are compared with plain loops or values worked out
 * by hand. Convolution has two reference loops: one holds for both forms within a tolerance, the
 * other repeats the vector form's order of additions and demands equality. Further tests cover
 * refused inputs, archive records and the XML form.
 */
#include "Cnn/CnnAveragePoolingSubsamplingLayer.h"
#include "Cnn/CnnConvolutionalLayer.h"
#include "Cnn/CnnOutputLayer.h"
#include "InstructionSetSupport.h"
#include "ModelSupport.h"

#include <random>

using namespace Folion;
using namespace Folion::CNN;
using namespace Testing;

namespace {

constexpr bool Scalar = true;
constexpr bool Vector = false;

// Real channels only; value(row, column, channel).
template<class Value>
CMatrix3 makeMatrix(int rows, int columns, int channels, bool form, Value value)
{
    // The last argument asks for the padded layout, where Stride() can exceed channels. Only the
    // real channels are written below; the padding lanes keep what the constructor left in them.
    CMatrix3 matrix(rows, columns, channels, form == Vector);
    float* values = matrix.GetPtrRW();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            for (int channel = 0; channel < channels; ++channel) {
                values[(row * columns + column) * matrix.Stride() + channel] = value(row, column, channel);
            }
        }
    }
    return matrix;
}

float at(const CMatrix3& matrix, int row, int column, int channel)
{
    return matrix.Cell(row, column)[channel];
}

TEST(PoolingLayer, AveragesWindowsAndPoolsThePaddingLanesAsChannels)
{
    for (const bool form : {Scalar, Vector}) {
        CAveragePoolingSubsamplingLayer layer(form);
        layer.SetSubsamplingFactor(2);
        const CMatrix3 input = makeMatrix(4, 6, 1, form, [](int row, int column, int) { return row * 6.f + column; });
        const CMatrix3 output = layer.Calculate(input);
        ASSERT_EQ(output.Rows(), 2);
        ASSERT_EQ(output.Columns(), 3);
        EXPECT_EQ(output.Channels(), form == Scalar ? 1 : 4);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                // For row 0 and column 1 the window holds 2, 3, 8 and 9, so the mean is 5.5. Such
                // small whole numbers divided by four are exact in float, which allows EXPECT_EQ.
                const float mean =
                    (input.Cell(2 * row, 2 * column)[0] + input.Cell(2 * row, 2 * column + 1)[0]
                        + input.Cell(2 * row + 1, 2 * column)[0] + input.Cell(2 * row + 1, 2 * column + 1)[0])
                    / 4;
                EXPECT_EQ(at(output, row, column, 0), mean);
            }
        }
        // The result keeps its values when the layer computes again.
        const CMatrix3 second = layer.Calculate(makeMatrix(4, 6, 1, form, [](int, int, int) { return 1.f; }));
        // The last window holds 16, 17, 22 and 23, with the mean 19.5. If the result shared a
        // buffer with the layer, the input of ones would have changed it to 1.
        EXPECT_EQ(at(output, 1, 2, 0), 19.5f);
        EXPECT_EQ(at(second, 1, 2, 0), 1.f);
    }
}

TEST(PoolingLayer, RefusesInputsThatDoNotTileOrDifferFromTheFirst)
{
    CAveragePoolingSubsamplingLayer layer(Vector);
    layer.SetSubsamplingFactor(2);
    const auto ones = [](int, int, int) { return 1.f; };
    EXPECT_ERROR(
        "InternalError CNNAveragePoolingSubsamplingLayer 47", layer.Calculate(makeMatrix(5, 6, 1, Vector, ones)));
    EXPECT_ERROR(
        "InternalError CNNAveragePoolingSubsamplingLayer 48", layer.Calculate(makeMatrix(4, 5, 1, Vector, ones)));
    // The first accepted input fixes the dimensions; the two refused above did not. The 6 x 6
    // input would tile, but its rows differ from the first.
    layer.Calculate(makeMatrix(4, 6, 1, Vector, ones));
    EXPECT_INTERNAL_ERROR(layer.Calculate(makeMatrix(6, 6, 1, Vector, ones)));
    EXPECT_INTERNAL_ERROR(layer.Calculate(makeMatrix(4, 6, 5, Vector, ones)));
    layer.SetSubsamplingFactor(1);
    EXPECT_FALSE(layer.IsValid());
    EXPECT_ERROR(
        "InternalError CNNAveragePoolingSubsamplingLayer 43", layer.Calculate(makeMatrix(4, 6, 1, Vector, ones)));
}

CArray<CFloatMatrix> randomMatrices(std::mt19937& random, int count, int size)
{
    std::uniform_real_distribution<double> weight(-1, 1);
    CArray<CFloatMatrix> matrices;
    for (int index = 0; index < count; ++index) {
        CFloatMatrix& matrix = matrices.Add(CFloatMatrix(size, size));
        for (int cell = 0; cell < size * size; ++cell) {
            matrix.SetAt(cell / size, cell % size, weight(random));
        }
    }
    return matrices;
}

// The valid convolution: kernel element (r, s) meets input (i + k - 1 - r, j + k - 1 - s).
float naiveConvolution(const CMatrix3& input, const CConvolutionalLayer::CKernel& kernel, int i, int j)
{
    const int k = kernel.Size();
    double sum = 0;
    for (int c = 0; c < kernel.GetMatrixItems().Size(); ++c) {
        for (int r = 0; r < k; ++r) {
            for (int s = 0; s < k; ++s) {
                // The kernel is turned by 180 degrees: with k = 3 and i = j = 0, element (0, 0)
                // meets input cell (2, 2), and element (2, 2) meets cell (0, 0). Weights are
                // narrowed to float before multiplying, but the sum is kept in double.
                sum +=
                    static_cast<float>(kernel.GetMatrixItems()[c][r][s]) * at(input, i + k - 1 - r, j + k - 1 - s, c);
            }
        }
    }
    return static_cast<float>(sum + static_cast<float>(kernel.GetFreeTerm()));
}

TEST(ConvolutionalLayer, ConvolvesOverTheValidRegionInBothForms)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-2, 2);
    for (const bool form : {Scalar, Vector}) {
        // Each entry gives rows, columns, channels, kernels and kernel size. In the third the
        // kernel is as high as the input, so 4 x 9 with size 4 leaves 1 x 6 positions; the fourth
        // leaves one.
        for (const auto& [rows, columns, channels, kernels, size] :
            {std::array{5, 5, 1, 1, 3}, {7, 6, 5, 3, 2}, {4, 9, 8, 6, 4}, {3, 3, 2, 9, 3}}) {
            CConvolutionalLayer layer(form);
            layer.SetActivationFunctionType(TActivationFunctionType::PositivePart);
            for (int kernel = 0; kernel < kernels; ++kernel) {
                // The two arguments may draw from random in either order, so the weights can
                // depend on the compiler. The test does not mind, because the reference reads the
                // kernels back from the layer.
                layer.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, channels, size), value(random)));
            }
            const CMatrix3 input =
                makeMatrix(rows, columns, channels, form, [&](int, int, int) { return value(random); });
            const CMatrix3 output = layer.Calculate(input);
            ASSERT_EQ(output.Rows(), rows - size + 1);
            ASSERT_EQ(output.Columns(), columns - size + 1);
            ASSERT_EQ(output.Channels(), kernels);
            for (int i = 0; i < output.Rows(); ++i) {
                for (int j = 0; j < output.Columns(); ++j) {
                    for (int n = 0; n < kernels; ++n) {
                        EXPECT_NEAR(at(output, i, j, n),
                            std::max(naiveConvolution(input, *layer.GetKernels()[n], i, j), 0.f), 1e-5);
                    }
                }
            }
        }
    }
}

// The vector form's order: per kernel row, four lane sums over the run of k cells of the padded input (a value
// t of the run goes to lane t % 4), joined as (0 + 2) + (1 + 3), and the rows' sums added one after the other.
float vectorFormConvolution(const CMatrix3& input, const CConvolutionalLayer::CKernel& kernel, int i, int j)
{
    const int k = kernel.Size();
    const int stride = input.Stride();
    float total = 0;
    for (int r = 0; r < k; ++r) {
        float lanes[4] = {};
        // The run includes the padding lanes. With k = 3 and a stride of 8, t goes from 0 to 23,
        // and t = 13 is channel 5 of the second cell, added to lane 1.
        for (int t = 0; t < k * stride; ++t) {
            const int s = t / stride;
            const int c = t % stride;
            // Lanes past the kernel's matrices get weight 0, whatever the padding stands for. The
            // indices turn the kernel as naiveConvolution does, but here r and s run forward over
            // the input.
            const float weight = c < kernel.GetMatrixItems().Size()
                ? static_cast<float>(kernel.GetMatrixItems()[c][k - 1 - r][k - 1 - s])
                : 0.f;
            lanes[t % 4] += input.Cell(i + r, j + s)[c] * weight;
        }
        // Float addition is not associative: joining lanes or rows in another order could change
        // the last bits and break the exact comparison.
        total += (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    }
    return total;
}

class ConvolutionalLayerVectorForm : public CInstructionSetTest {};

INSTANTIATE_TEST_SUITE_P(
    , ConvolutionalLayerVectorForm, testing::ValuesIn(RunnableInstructionSets()), InstructionSetTestName);

// Kernels go through the vector form in groups of sixteen and eight where the processor has AVX2, of eight and four,
// and one by one for the rest: each of them adds in the one order.
TEST_P(ConvolutionalLayerVectorForm, AddsLaneSumsRowByRowForEveryKernel)
{
    std::mt19937 random(8);
    std::uniform_real_distribution<float> value(-2, 2);
    // The counts mix the groups differently: 13 leaves five kernels after a group of eight, and 29
    // leaves thirteen after a group of sixteen.
    for (const int kernels : {1, 4, 8, 13, 16, 29}) {
        CConvolutionalLayer layer(Vector);
        layer.SetActivationFunctionType(TActivationFunctionType::PositivePart);
        for (int kernel = 0; kernel < kernels; ++kernel) {
            layer.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, 6, 3), value(random)));
        }
        const CMatrix3 input = makeMatrix(6, 7, 6, Vector, [&](int, int, int) { return value(random); });
        const CMatrix3 output = layer.Calculate(input);
        for (int i = 0; i < output.Rows(); ++i) {
            for (int j = 0; j < output.Columns(); ++j) {
                for (int n = 0; n < kernels; ++n) {
                    const CConvolutionalLayer::CKernel& kernel = *layer.GetKernels()[n];
                    // The free term comes last, after all rows; starting the sum with it could
                    // round differently.
                    const float expected =
                        vectorFormConvolution(input, kernel, i, j) + static_cast<float>(kernel.GetFreeTerm());
                    // Equality is exact here, so a kernel must get the same value whichever group
                    // it falls into.
                    EXPECT_EQ(at(output, i, j, n), std::max(expected, 0.f)) << kernels << " kernels, kernel " << n;
                }
            }
        }
    }
}

TEST(ConvolutionalLayer, AKernelCornerPicksTheFarInputCell)
{
    CFloatMatrix corner(3, 3, 0.0);
    // Only weight (0, 0) is set, so each result is one input cell, two rows and two columns
    // further on: output (0, 0) is input (2, 2), which is 13. All inputs are positive, so the
    // activation leaves them unchanged.
    corner.SetAt(0, 0, 1);
    CConvolutionalLayer layer(Vector);
    layer.AddKernel(CConvolutionalLayer::CKernel({corner}, 0));
    layer.SetActivationFunctionType(TActivationFunctionType::PositivePart);
    const CMatrix3 input = makeMatrix(5, 5, 1, Vector, [](int row, int column, int) { return row * 5.f + column + 1; });
    const CMatrix3 output = layer.Calculate(input);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(at(output, i, j, 0), at(input, i + 2, j + 2, 0));
        }
    }
}

TEST(ConvolutionalLayer, RefusesKernelsAndInputsThatDoNotFit)
{
    std::mt19937 random(1);
    const auto ones = [](int, int, int) { return 1.f; };
    // A kernel needs at least one matrix, and its matrices must be square and of one size. The
    // constructor checks this before any layer is involved.
    EXPECT_ERROR("InternalError CNNConvolutionalLayer 40", CConvolutionalLayer::CKernel({}, 0));
    EXPECT_ERROR("InternalError CNNConvolutionalLayer 40", CConvolutionalLayer::CKernel({CFloatMatrix(2, 3)}, 0));
    EXPECT_ERROR("InternalError CNNConvolutionalLayer 40",
        CConvolutionalLayer::CKernel({CFloatMatrix(2, 2), CFloatMatrix(3, 3)}, 0));

    CConvolutionalLayer layer(Scalar);
    layer.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, 2, 3), 0));
    EXPECT_ERROR("InternalError CNNConvolutionsCalculator 38", layer.Calculate(makeMatrix(2, 5, 2, Scalar, ones)));
    CConvolutionalLayer narrow(Scalar);
    narrow.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, 2, 3), 0));
    EXPECT_ERROR("InternalError CNNConvolutionsCalculator 37", narrow.Calculate(makeMatrix(5, 2, 2, Scalar, ones)));

    CConvolutionalLayer fitted(Scalar);
    fitted.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, 2, 3), 0));
    // This accepted input fixes the layer to 5 x 5 x 2. Each of the next three differs in one
    // dimension only and so reaches its own check.
    fitted.Calculate(makeMatrix(5, 5, 2, Scalar, ones));
    EXPECT_ERROR("InternalError CNNConvolutionsCalculator 51", fitted.Calculate(makeMatrix(6, 5, 2, Scalar, ones)));
    EXPECT_ERROR("InternalError CNNConvolutionsCalculator 52", fitted.Calculate(makeMatrix(5, 6, 2, Scalar, ones)));
    EXPECT_ERROR("InternalError CNNConvolutionsCalculator 53", fitted.Calculate(makeMatrix(5, 5, 3, Scalar, ones)));

    // In the vector form three matrices and two channels share a stride, but the third would weigh a padding lane.
    CConvolutionalLayer wide(Vector);
    wide.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, 3, 3), 0));
    EXPECT_INTERNAL_ERROR(wide.Calculate(makeMatrix(5, 5, 2, Vector, ones)));

    // Kernels of one layer have one size and one count of matrices.
    for (const auto& [count, size] : {std::pair{2, 2}, {3, 3}}) {
        // The first pair differs from the kernel of two 3 x 3 matrices in size, the second in
        // count. AddKernel takes both without an error; the mismatch shows in IsValid and makes
        // Calculate fail.
        CConvolutionalLayer mixed(Vector);
        mixed.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, 2, 3), 0));
        mixed.AddKernel(CConvolutionalLayer::CKernel(randomMatrices(random, count, size), 0));
        EXPECT_FALSE(mixed.IsValid());
        EXPECT_INTERNAL_ERROR(mixed.Calculate(makeMatrix(5, 5, 2, Vector, ones)));
    }
}

// The record of a sigmoid layer laid out by hand, with a kernel of `count` matrices of `side` x `side` for each pair,
// every weight 0.25 and every free term 0.5.
std::string convolutionalRecord(std::initializer_list<std::pair<int, int>> kernels)
{
    const int size = static_cast<int>(kernels.size());
    // The kernel count stands before the kernels and again after them. A kernel is its index, a
    // zero, its number of matrices, the matrices and the free term. A matrix is its rows, its
    // columns, its number of cells and then the cells, so a 3 x 3 matrix writes 3, 3, 9 and nine
    // doubles.
    CBytes bytes = CBytes().Small(0).Small(0).Int(size);
    int index = 0;
    for (const auto& [count, side] : kernels) {
        bytes.Int(index++).Small(0).Int(count);
        for (int matrix = 0; matrix < count; ++matrix) {
            bytes.Int(side).Int(side).Int(side * side);
            for (int cell = 0; cell < side * side; ++cell) {
                bytes.Double(0.25);
            }
        }
        bytes.Double(0.5);
    }
    return bytes.Int(size);
}

TEST(ConvolutionalLayer, RefusesARecordWhoseKernelsDifferInSizeOrCount)
{
    CConvolutionalLayer sound(Vector);
    for (int kernel = 0; kernel < 2; ++kernel) {
        sound.AddKernel(CConvolutionalLayer::CKernel(CArray<CFloatMatrix>(2, CFloatMatrix(3, 3, 0.25)), 0.5));
    }
    // The record laid out by hand must equal what the layer writes; otherwise the refusals below
    // could come from a wrong layout and not from the mismatch.
    ASSERT_EQ(ToBytes(sound), convolutionalRecord({{2, 3}, {2, 3}}));
    EXPECT_EQ(FromBytes<CConvolutionalLayer>(convolutionalRecord({{2, 3}, {2, 3}})).GetKernels().Size(), 2);

    // Each kernel is sound on its own; only the layer sees that they do not agree.
    for (const std::string& record : {convolutionalRecord({{2, 3}, {2, 2}}), convolutionalRecord({{2, 3}, {3, 3}}),
             convolutionalRecord({{2, 3}, {2, 3}, {1, 3}}), convolutionalRecord({{1, 2}, {1, 2}, {1, 4}})}) {
        EXPECT_ERROR(BadArchive, FromBytes<CConvolutionalLayer>(record));
    }
    // Nor is a layer without kernels written.
    EXPECT_ERROR(BadArchive, ToBytes(CConvolutionalLayer(Vector)));
    EXPECT_ERROR(BadArchive, FromBytes<CConvolutionalLayer>(convolutionalRecord({})));
}

TEST(ConvolutionalLayer, ReadsItsXmlForm)
{
    // The second kernel uses the tags Any and M and still loads, so elements are taken by their
    // place in the tree and not by their names. The values of a row are separated by tabs, with
    // one more at the end.
    const std::string text =
        R"(<HiddenLayer ExternalName="Folion.CNN.ConvolutionalLayer" ActivationFunctionType="positivepart">
        <Kernel FreeTerm="0.5"><MatrixItem><Row Value="1	2	"/><Row Value="3	4	"/></MatrixItem></Kernel>
        <Any FreeTerm="-1"><M><Row Value="0	0	"/><Row Value="0	1	"/></M></Any></HiddenLayer>)";
    const CXmlText xml(text);
    const CPtr<ILayer> layer = ILayer::Load(xml.Root());
    const auto& convolutional = dynamic_cast<const CConvolutionalLayer&>(*layer);
    EXPECT_EQ(convolutional.GetActivationFunctionType(), TActivationFunctionType::PositivePart);
    ASSERT_EQ(convolutional.GetKernels().Size(), 2);
    EXPECT_EQ(convolutional.GetKernels()[1]->GetFreeTerm(), -1);
    EXPECT_EQ(convolutional.GetKernels()[0]->GetMatrixItems()[0][1][0], 3);

    EXPECT_ERROR(XmlError, ILayer::Load(CXmlText(Replaced(text, "positivepart", "Tanh")).Root()));
    EXPECT_ERROR(XmlError, ILayer::Load(CXmlText(Replaced(text, "FreeTerm=\"0.5\"", "")).Root()));
    EXPECT_ERROR(XmlError, ILayer::Load(CXmlText(Replaced(text, "3	4	", "3	x	")).Root()));
    // Without its second row the first matrix is 1 x 2. The text still parses, so the refusal
    // comes from the kernel's constructor and is not an XmlError.
    EXPECT_ERROR("InternalError CNNConvolutionalLayer 40",
        ILayer::Load(CXmlText(Replaced(text, "<Row Value=\"3	4	\"/>", "")).Root()));
    // A kernel of another size than the first one makes the layer invalid.
    EXPECT_ERROR(XmlError,
        ILayer::Load(CXmlText(
            Replaced(text, R"(<Row Value="0	0	"/><Row Value="0	1	"/>)",
                R"(<Row Value="0	0	0	"/><Row Value="0	1	0	"/><Row Value="0	0	0	"/>)"))
                         .Root()));
    // A number with other text after it is refused and not read as 2.
    EXPECT_ERROR(XmlError,
        ILayer::Load(CXmlText(R"(<L ExternalName="Folion.CNN.AveragePoolingSubsamplingLayer" SubsamplingFactor="2x"/>)")
                         .Root()));
}

TEST(OutputLayer, NormalisesTheSaturatedLogisticValues)
{
    // All weights are zero, so the free terms alone decide. Each class gets 1 / (1 + exp(-x)),
    // divided by the sum over both classes: 1000 and 0 give 1 and 0.5, hence 2/3, where a softmax
    // would give 1. For -800 the logistic value comes out as 0.
    struct {
        double First, Second;
        double Expected;
    } const cases[] = {{0, 0, 0.5}, {1000, 0, 2. / 3}, {-800, 0, 0}, {700, 700, 0.5}};
    const CMatrix3 input(1, 1, 3, true);
    for (const auto& c : cases) {
        const COutputLayer layer(CFloatMatrix(2, 3, 0.0), {c.First, c.Second});
        const CFloatVector probabilities = layer.Calculate(input);
        EXPECT_DOUBLE_EQ(probabilities[0], c.Expected) << c.First << ", " << c.Second;
        EXPECT_DOUBLE_EQ(probabilities[0] + probabilities[1], 1);
    }
    // Both logistic values are 0 here, which leaves no sum to divide by.
    EXPECT_ERROR(
        "InternalError CNNOutputLayer 55", COutputLayer(CFloatMatrix(2, 3, 0.0), {-800, -900}).Calculate(input));
    // The input has three real channels in a padded layout. Four weights per class do not fit it,
    // so padding is not counted in the flat vector.
    EXPECT_ERROR("InternalError CNNOutputLayer 47", COutputLayer(CFloatMatrix(2, 4, 0.0), {0, 0}).Calculate(input));
    EXPECT_ERROR("InternalError CNNOutputLayer 30", COutputLayer(CFloatMatrix(1, 3, 0.0), {0}).Calculate(input));
}

TEST(OutputLayer, FlattensChannelByChannelAndColumnByColumn)
{
    const CMatrix3 input = makeMatrix(2, 3, 1, Vector, [](int row, int column, int) { return row * 10.f + column; });
    // Each class weighs one position of the flat vector, so its logistic value tells what stands there.
    const int order[] = {0, 10, 1, 11, 2, 12};
    for (int position = 0; position < 6; ++position) {
        CFloatMatrix weights(2, 6, 0.0);
        weights.SetAt(0, position, 1);
        const CFloatVector p = COutputLayer(weights, {0, 0}).Calculate(input);
        const double logistic = 1 / (1 + std::exp(-order[position]));
        // Class 1 has zero weights and a zero free term, hence the 0.5. The logistic values of 10,
        // 11 and 12 differ by only about 1e-5, so the tolerance must be far smaller to tell the
        // positions apart.
        EXPECT_NEAR(p[0], logistic / (logistic + 0.5), 1e-15) << position;
    }
}

TEST(OutputLayer, AnEmptyLayerPassesItsArchiveButOneClassDoesNot)
{
    const CBytes empty = CBytes().Small(0).Int(0).Int(0).Int(0).Int(0);
    EXPECT_EQ(FromBytes<COutputLayer>(empty).GetWeights().RowsCount(), 0);
    // Reading refuses a single class just as Calculate does in the test of saturated values. The
    // last record is the empty one with 1 in place of 0 at its start, and that alone makes it
    // unreadable.
    const CBytes oneClass = CBytes().Small(0).Int(1).Int(5).Doubles({1, 2, 3, 4, 5}).Doubles({0});
    EXPECT_ERROR(BadArchive, FromBytes<COutputLayer>(oneClass));
    EXPECT_ERROR(BadArchive, FromBytes<COutputLayer>(CBytes().Small(1).Int(0).Int(0).Int(0).Int(0)));
}

} // namespace
