// The Digits reference network, a glyph of 20 x 20 pixels read from its RLE image into ten probabilities, against
// OpenCV's DNN module. Ours is the image classifier read from its XML file; OpenCV gets the same weights as layers of
// its own and each glyph as the 0/1 matrix that it prefers.
#include "Workloads.h"

#include <Folion/Classification.h>
#include <Tessel/Xml.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace Benchmarks {
namespace {

using namespace Folion;

// The common stem of the network's .xml file and the .tsv table of its glyphs and answers.
const char* const Case = FOLION_REFERENCE_DIR "/network/Digits";

// Reads numbers separated by white space and stops at the end or at the first text that is no
// number. An empty attribute gives an empty list.
std::vector<float> numbersOf(const Tessel::CXmlElement& element, std::wstring_view attribute)
{
    std::istringstream text(ToUtf8(element.GetAttribute(attribute).GetText()));
    std::vector<float> values;
    for (float value = 0; text >> value;) {
        values.push_back(value);
    }
    return values;
}

// The children come in document order, which the callers rely on: it decides the numbers of
// kernels, channels, rows and layers.
std::vector<Tessel::CXmlElement> childrenOf(const Tessel::CXmlElement& element)
{
    std::vector<Tessel::CXmlElement> children;
    for (Tessel::CXmlElement child = element.GetFirstChild(); !child.IsNull(); child = child.GetNextElement()) {
        children.push_back(child);
    }
    return children;
}

// The rows of a matrix element, one after another.
std::vector<float> matrixOf(const Tessel::CXmlElement& matrix, int& rows)
{
    std::vector<float> values;
    // The count is handed back because the callers need it as a dimension: the side of a square
    // kernel, or the number of classes in the output layer.
    rows = 0;
    for (const Tessel::CXmlElement& row : childrenOf(matrix)) {
        const std::vector<float> numbers = numbersOf(row, L"Value");
        values.insert(values.end(), numbers.begin(), numbers.end());
        ++rows;
    }
    return values;
}

// Our kernels are convolutions proper, OpenCV's are correlations: each square matrix turns by half a circle.
// Kernel elements hold one matrix (the input layer) or one per input channel.
cv::dnn::LayerParams convolutionOf(const Tessel::CXmlElement& layer, const std::string& name)
{
    std::vector<float> weights;
    std::vector<float> biases;
    int size = 0;
    int inputs = 0;
    for (const Tessel::CXmlElement& kernel : childrenOf(layer)) {
        // One child is one output channel, with its bias in FreeTerm. The weights pile up by
        // kernel, then input channel, then row, which is the order of the peer's blob.
        biases.push_back(std::stof(ToUtf8(kernel.GetAttribute(L"FreeTerm").GetText())));
        const std::vector<Tessel::CXmlElement> items = childrenOf(kernel);
        // This count and the size are overwritten by each kernel, so the blob's shape holds only
        // if all kernels of a layer have the same number of matrices and the same side.
        inputs = static_cast<int>(items.size());
        for (const Tessel::CXmlElement& item : items) {
            const std::vector<float> matrix = matrixOf(item, size);
            // Reading the flat matrix backwards is the half turn: the rows 1 2 and 3 4 become 4 3
            // and 2 1.
            weights.insert(weights.end(), matrix.rbegin(), matrix.rend());
        }
    }
    cv::dnn::LayerParams params;
    params.name = name;
    params.type = "Convolution";
    params.set("kernel_size", size);
    params.set("num_output", static_cast<int>(biases.size()));
    params.set("bias_term", true);
    // A cv::Mat over outside data does not own it. The clones keep the weights and biases alive
    // after the local vectors are gone.
    params.blobs = {cv::Mat({static_cast<int>(biases.size()), inputs, size, size}, CV_32F, weights.data()).clone(),
        cv::Mat(1, static_cast<int>(biases.size()), CV_32F, biases.data()).clone()};
    return params;
}

cv::dnn::LayerParams simple(const std::string& name, const char* type)
{
    cv::dnn::LayerParams params;
    params.name = name;
    params.type = type;
    // Average pooling over 2 x 2 pixels without overlap, which halves the side. The other types
    // used here, ReLU and Sigmoid, need no parameters.
    if (params.type == "Pooling") {
        params.set("pool", "ave");
        params.set("kernel_size", 2);
        params.set("stride", 2);
    }
    return params;
}

// Our output layer reads each channel column by column, OpenCV's row by row.
cv::dnn::LayerParams outputOf(const Tessel::CXmlElement& layer, int side)
{
    int classes = 0;
    const std::vector<float> ours = matrixOf(layer.GetChildByName(L"Weights"), classes);
    std::vector<float> weights(ours.size());
    // Weights of one class: a full square of side x side for each channel, one channel after
    // another.
    const std::size_t perClass = ours.size() / classes;
    const std::size_t cell = static_cast<std::size_t>(side) * side;
    for (std::size_t index = 0; index < ours.size(); ++index) {
        const std::size_t within = index % cell;
        // Turns columns into rows inside one channel's square and leaves the start of the square
        // in place. With side 3, position 5 is column 1, row 2, and goes to 2 * 3 + 1 = 7. A wrong
        // side would scatter the weights across channels, which is why buildPeer tracks it.
        weights[index - within + within % side * side + within / side] = ours[index];
    }
    std::vector<float> biases = numbersOf(layer.GetChildByName(L"FreeTerms"), L"Value");
    cv::dnn::LayerParams params;
    params.name = "output";
    params.type = "InnerProduct";
    params.set("num_output", classes);
    params.set("bias_term", true);
    params.blobs = {cv::Mat(classes, static_cast<int>(perClass), CV_32F, weights.data()).clone(),
        cv::Mat(1, classes, CV_32F, biases.data()).clone()};
    return params;
}

struct CGlyphPair {
    CImageClassifier Ours;
    cv::dnn::Net Peer;
    // Glyphs, PeerGlyphs and Answers run in parallel: one index means the same line of the table
    // in all three.
    std::vector<CImageClassifier::CRleImages> Glyphs;
    std::vector<cv::Mat> PeerGlyphs;
    std::vector<std::vector<double>> Answers;
    // Kept between runs so that its memory is reused. RunPeer returns a reference to it, and the
    // next run overwrites what the reference shows.
    std::vector<float> PeerResult;

    CGlyphPair()
    {
        Tessel::CXmlDocument document;
        document.LoadFromFile(FromUtf8(std::string(Case) + ".xml"));
        Ours.Load(document.GetRootElement());
        buildPeer(document.GetRootElement().GetChildByName(L"ClassifierBody"));
        readGlyphs();
    }

    void buildPeer(const Tessel::CXmlElement& body)
    {
        std::vector<cv::dnn::LayerParams> layers{
            convolutionOf(body.GetChildByName(L"InputLayer"), "input"), simple("input relu", "ReLU")};
        // Follows the side of the square image through the layers, for the output layer to use. A
        // convolution without padding takes off the kernel's side less one, and pooling halves: a
        // 5 x 5 kernel turns 20 into 16, pooling then gives 8.
        int side = std::stoi(ToUtf8(body.GetChildByName(L"InputImageSize").GetAttribute(L"Width").GetText()));
        side -= layers[0].get<int>("kernel_size") - 1;
        int index = 0;
        for (const Tessel::CXmlElement& hidden : childrenOf(body.GetChildByName(L"HiddenLayers"))) {
            const std::string name = "hidden " + std::to_string(index++);
            // Any hidden layer that is not of this type is taken as 2 x 2 average pooling.
            if (ToUtf8(hidden.GetAttribute(L"ExternalName").GetText()) == "Folion.CNN.ConvolutionalLayer") {
                layers.push_back(convolutionOf(hidden, name));
                layers.push_back(simple(name + " relu", "ReLU"));
                // The ReLU was added last, so the convolution is the last layer but one.
                side -= layers[layers.size() - 2].get<int>("kernel_size") - 1;
            } else {
                layers.push_back(simple(name, "Pooling"));
                side /= 2;
            }
        }
        layers.push_back(outputOf(body.GetChildByName(L"OutputLayer"), side));
        layers.push_back(simple("sigmoid", "Sigmoid"));
        // Each layer takes its input from the one added before it, so the order of the list is the
        // path of the data.
        for (cv::dnn::LayerParams& layer : layers) {
            Peer.addLayerToPrev(layer.name, layer.type, layer);
        }
        Peer.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        Peer.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    }

    // Width, height, the pixels row by row with 1 for black, then the expected probabilities.
    void readGlyphs()
    {
        std::ifstream table(std::string(Case) + ".tsv");
        for (std::string line; std::getline(table, line);) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            std::istringstream fields(line);
            int width = 0;
            int height = 0;
            // The pixels are a single field without spaces, indexed by y * width + x.
            std::string pixels;
            fields >> width >> height >> pixels;
            std::vector<Image::CRleStroke> strokes;
            // The shape is batch, channel, height, width. A new matrix for each line matters,
            // because the copy in PeerGlyphs shares its pixels.
            cv::Mat peer({1, 1, height, width}, CV_32F);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // The checked access throws if the field has fewer pixels than width times
                    // height.
                    const bool isBlack = pixels.at(y * width + x) == '1';
                    peer.ptr<float>()[y * width + x] = isBlack ? 1.F : 0.F;
                    // A black pixel after a black one lengthens the current stroke, any other
                    // black pixel opens a new one. End is exclusive: the row 0110100 gives 1 to 3
                    // and 4 to 5. The test of x keeps a stroke from running on from the end of the
                    // row above.
                    if (isBlack && x > 0 && pixels[y * width + x - 1] == '1') {
                        ++strokes.back().End;
                    } else if (isBlack) {
                        strokes.emplace_back(x, x + 1);
                    }
                }
                // Each row is closed, a blank one too, so the row ends in the list match the
                // height.
                strokes.push_back(Image::RleLineEnd);
            }
            Glyphs.push_back({CRLEImage(width, height, strokes)});
            PeerGlyphs.push_back(peer);
            std::vector<double>& answer = Answers.emplace_back();
            // Whatever is left on the line is the answer, one probability for each target.
            for (double value = 0; fields >> value;) {
                answer.push_back(value);
            }
        }
    }

    // The batch holds one image, so its result is at index 0. The reference points into the
    // caller's array and shows new values once that array is used for another glyph.
    const CFloatVector& RunOurs(int glyph, CArray<CFloatVector>& probabilities) const
    {
        Ours.EstimateProbabilitiesForBatch(Glyphs[glyph], probabilities);
        return probabilities[0];
    }

    // Our output layer divides the logistic values by their sum, which is no layer of OpenCV's.
    const std::vector<float>& RunPeer(int glyph)
    {
        Peer.setInput(PeerGlyphs[glyph]);
        const cv::Mat logistic = Peer.forward();
        std::vector<float>& result = PeerResult;
        // The logistic values are copied out first, as the division below changes them in place.
        // Values of 0.9 and 0.3 would become 0.75 and 0.25.
        result.assign(logistic.ptr<float>(), logistic.ptr<float>() + logistic.total());
        float sum = 0;
        for (const float value : result) {
            sum += value;
        }
        for (float& value : result) {
            value /= sum;
        }
        return result;
    }

    // Both sides against each other and against the reference answers.
    std::string Check()
    {
        CArray<CFloatVector> probabilities;
        for (int glyph = 0; glyph < std::ssize(Glyphs); ++glyph) {
            const CFloatVector& ours = RunOurs(glyph, probabilities);
            // A copy, so these values do not depend on the buffer that the next run of the peer
            // overwrites.
            const std::vector<float> peer = RunPeer(glyph);
            // The sizes are compared before any element, since the loop below indexes all three
            // lists by our size.
            if (std::ssize(peer) != ours.Size() || std::ssize(Answers[glyph]) != ours.Size()) {
                return Text("glyph ", glyph, ": ", ours.Size(), " probabilities against the peer's ", peer.size());
            }
            for (int target = 0; target < ours.Size(); ++target) {
                // The two sides must agree more closely than either has to match the stored
                // answers. Empty text at the end means that no glyph broke a limit.
                if (std::abs(ours[target] - peer[target]) > 1e-5
                    || std::abs(ours[target] - Answers[glyph][target]) > 1e-4) {
                    return Text("glyph ", glyph, ", target ", target, ": ", ours[target], " against the peer's ",
                        peer[target], " and the reference ", Answers[glyph][target]);
                }
            }
        }
        return {};
    }
};

CWorkload glyphWorkload()
{
    const auto pair = std::make_shared<CGlyphPair>();
    const int count = static_cast<int>(pair->Glyphs.size());
    return {"Glyph", "the Digits reference network, 20x20 from an RLE image", 0.4, [pair] { return pair->Check(); },
        [pair, count](benchmark::State& state) {
            // One array serves the whole timed run, so it is not set up again for each glyph.
            CArray<CFloatVector> probabilities;
            RunInTurn(state, count, [&](int glyph) { Keep(pair->RunOurs(glyph, probabilities)[0]); });
        },
        [pair, count](
            benchmark::State& state) { RunInTurn(state, count, [&](int glyph) { Keep(pair->RunPeer(glyph)[0]); }); }};
}

const CRegistration glyph(glyphWorkload());

} // namespace
} // namespace Benchmarks
