/*
 * Runs small hand-built networks through the network body and the classifiers that hold it, with
 * weights chosen so that the answers can be worked out on paper. The helpers at the top build two
 * bodies, one that measures shares of black and one that hands its pixels back, and wrap pictures
 * into samples. The NetworkBody tests feed a body directly, as images or as RLE, and check order,
 * limits, storage and refusals. The MultiTaskClassifier tests put the two-sink body behind named
 * tasks and go through the manager and the archive. Many expected errors name a unit and a number,
 * which ties the case to one particular check.
 */
#include "Dnn/LtxCNNBasedImageClassifierBody.h"
#include "InkFiller.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <Folion/ImageModels/ImageClassifier.h>
#include <Folion/ImageModels/MultiTaskImageClassifier.h>
#include <Folion/Module/ClassifiersManager.h>

namespace Testing {

using namespace Folion;

namespace {

using CSamples = CPointerArray<CArray<CPtr<const Image::IImage>>>;

// Makes one sample per picture, each with a single image, which suits a network with one source. A
// network with more sources needs samples of several images, which the test has to build itself.
CSamples samplesOf(const std::vector<CPixels>& pictures)
{
    CSamples samples;
    for (const CPixels& picture : pictures) {
        samples.Add(
            std::make_unique<CArray<CPtr<const Image::IImage>>>(CArray<CPtr<const Image::IImage>>{picture.ToImage()}));
    }
    return samples;
}

// Over 2 x 2 pictures in batches of 4: "SinkInk" gives the share of black pixels, "SinkSide" the share of black in
// the left and in the right column.
CPtr<CLattixCNNBasedRleImageClassifierBody> twoTasksBody()
{
    CHandNetwork network;
    // After the name come batch 4, height 2, width 2 and one channel. White is fed as +1 and black
    // as -1.
    const std::string source = network.Source("in", 4, 2, 2, 1, WhitePositive());
    // A white pixel adds -0.125 to the bias of 0.5 and a black one +0.125, so a blank picture
    // gives 0, a full one 1, and each black pixel is worth 0.25.
    network.Sink(network.FullyConnected(source, {-0.125F, -0.125F, -0.125F, -0.125F}, {0.5F}), "SinkInk");
    // Eight weights and two biases make two outputs of four weights each, in row order. The first
    // output sees pixels 0 and 2, the left column, and the second pixels 1 and 3. A column with
    // one black pixel of two gives -0.25 + 0.25 + 0.5 = 0.5.
    network.Sink(
        network.FullyConnected(source, {-0.25F, 0, -0.25F, 0, 0, -0.25F, 0, -0.25F}, {0.5F, 0.5F}), "SinkSide");
    CPtr<CLattixCNNBasedRleImageClassifierBody> body = New<CLattixCNNBasedRleImageClassifierBody>();
    // A body has no network until SetCnnWrapper is called. The check is an EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(body->IsValid());
    body->SetCnnWrapper(network.Wrapper);
    return body;
}

// The order of the targets counts: value i of a task belongs to target i, and a tie goes to the
// first.
CClassificationTargets twoTargets(const wchar_t* first, const wchar_t* second)
{
    CClassificationTargets targets;
    targets.Add(CClassificationTarget(first));
    targets.Add(CClassificationTarget(second));
    return targets;
}

// Copies the values into a standard vector so that they are compared and printed as a whole. Exact
// comparison works for expected values such as 0.25 and 0.75, which binary floating point holds
// exactly.
std::vector<double> valuesOf(const CFloatVector& vector)
{
    return {vector.begin(), vector.end()};
}

// Over 1 x 5 pictures in batches of 8: the sink gives the five pixels of the last source as they are filled, white +1
// and black -1.
CPtr<CLattixCNNBasedRleImageClassifierBody> pixelsBody(int sources = 1)
{
    CHandNetwork network;
    std::vector<float> identity(25, 0.F);
    for (int index = 0; index < 5; ++index) {
        // The steps of 6 walk the diagonal of a 5 x 5 matrix, 0, 6, 12, 18 and 24, so output i is
        // pixel i unchanged.
        identity[index * 6] = 1;
    }
    std::string last;
    for (const char* name : {"first", "second"}) {
        // With one source only "first" is added. With two, both are added and the name kept is
        // "second", so the sink sees nothing of the first source.
        if (sources-- > 0) {
            last = network.Source(name, 8, 1, 5, 1, WhitePositive());
        }
    }
    network.Sink(network.FullyConnected(last, identity, std::vector<float>(5, 0.F)));
    CPtr<CLattixCNNBasedRleImageClassifierBody> body = New<CLattixCNNBasedRleImageClassifierBody>();
    body->SetCnnWrapper(network.Wrapper);
    return body;
}

// A picture of 1 x 5 black at x, and what the pixels body answers for it.
CPixels blackAt(int x)
{
    return CPixels::Make(5, 1, [x](int column, int) { return column == x; });
}

std::vector<double> pixelsOf(int x)
{
    // Here x has to be 0 to 4, as it indexes the five values directly. For x = 2 the result is 1,
    // 1, -1, 1, 1.
    std::vector<double> values(5, 1);
    values[x] = -1;
    return values;
}

// In the body of two tasks leftBar gives ink 0.5 and sides (1, 0), blank gives ink 0 and sides (0,
// 0), and fullRight gives ink 0.75 and sides (0.5, 1).
const CPixels leftBar = CPixels::Draw({"#.", "#."});
const CPixels blank = CPixels::Draw({"..", ".."});
const CPixels fullRight = CPixels::Draw({".#", "##"});

TEST(NetworkBody, ReadsEachSinkOfOneRun)
{
    const CPtr<CLattixCNNBasedRleImageClassifierBody> body = twoTasksBody();
    EXPECT_EQ(body->GetBatchSize(), 4);
    CArray<CArray<CFloatVector>> results;
    // The sinks are asked for in the reverse of the order they were added in, so the first index
    // of the results has to follow the request. The second index is the sample.
    body->ReadFromMultipleSinks(samplesOf({leftBar, fullRight}), {L"SinkSide", L"SinkInk"}, results);
    ASSERT_EQ(results.Size(), 2);
    ASSERT_EQ(results[0].Size(), 2);
    EXPECT_EQ(valuesOf(results[0][0]), (std::vector<double>{1, 0}));
    // These two values add up to 1.5: a sink of two values is passed on as it is, without being
    // scaled to a sum of 1.
    EXPECT_EQ(valuesOf(results[0][1]), (std::vector<double>{0.5, 1}));
    // One value p is the pair (1 - p, p).
    EXPECT_EQ(valuesOf(results[1][1]), (std::vector<double>{0.25, 0.75}));

    // Three requests are refused: naming just one of the two sinks, naming the source "in" as if
    // it were a sink, and giving five pictures to a batch of four.
    EXPECT_INTERNAL_ERROR(body->ReadFromMultipleSinks(samplesOf({leftBar}), {L"SinkInk"}, results));
    EXPECT_INTERNAL_ERROR(body->ReadFromMultipleSinks(samplesOf({leftBar}), {L"SinkInk", L"in"}, results));
    EXPECT_INTERNAL_ERROR(body->ReadFromMultipleSinks(
        samplesOf({blank, blank, blank, blank, blank}), {L"SinkInk", L"SinkSide"}, results));
    CArray<CFloatVector> probabilities;
    // EstimateProbabilities has no way to say which sink is meant, so it refuses a network with
    // two. The single picture fits the batch and is not the cause.
    EXPECT_INTERNAL_ERROR(body->EstimateProbabilities(samplesOf({leftBar}), probabilities));
}

// The places of the batch beyond the samples are dropped; a sink of five values per object gives them all.
TEST(NetworkBody, TakesUpToItsBatchAndKeepsEveryValueOfTheSink)
{
    const CPtr<CLattixCNNBasedRleImageClassifierBody> body = pixelsBody();
    EXPECT_EQ(body->GetBatchSize(), 8);
    std::vector<CPixels> pictures;
    CArray<CRleImageWithPadding> rleImages;
    // Nine pictures are one more than the batch holds. The remainder keeps the black pixel within
    // the width of five, so picture 5 looks like picture 0 again.
    for (int index = 0; index < 9; ++index) {
        pictures.push_back(blackAt(index % 5));
        rleImages.Add(CRleImageWithPadding(pictures.back().ToRle()));
    }
    // Three samples in the mixed order 2, 0, 4 fill three of the eight places. Both routes, images
    // and RLE, have to return exactly three answers in that same order.
    CArray<CFloatVector> fromImages;
    body->EstimateProbabilities(samplesOf({pictures[2], pictures[0], pictures[4]}), fromImages);
    CArray<CFloatVector> fromRle;
    body->EstimateProbabilities(CArray<CRleImageWithPadding>{rleImages[2], rleImages[0], rleImages[4]}, fromRle);
    // The list holds pointers, since a braced list of the arrays themselves would copy them.
    for (const CArray<CFloatVector>* result : {&fromImages, &fromRle}) {
        ASSERT_EQ(result->Size(), 3);
        EXPECT_EQ(valuesOf((*result)[0]), pixelsOf(2));
        EXPECT_EQ(valuesOf((*result)[1]), pixelsOf(0));
        EXPECT_EQ(valuesOf((*result)[2]), pixelsOf(4));
    }

    CArray<CFloatVector> probabilities;
    // Nine samples exceed the batch on either route, and each route has its own check, hence the
    // two numbers.
    EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 62",
        body->EstimateProbabilities(samplesOf(pictures), probabilities));
    EXPECT_ERROR(
        "InternalError LtxCNNBasedImageClassifierBody 35", body->EstimateProbabilities(rleImages, probabilities));
    // A call without samples and a sample without images are told apart by their numbers.
    EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 57",
        body->EstimateProbabilities(CPointerArray<CArray<CPtr<const Image::IImage>>>(), probabilities));
    CSamples withoutImage;
    withoutImage.Add(std::make_unique<CArray<CPtr<const Image::IImage>>>());
    EXPECT_ERROR(
        "InternalError LtxCNNBasedImageClassifierBody 58", body->EstimateProbabilities(withoutImage, probabilities));

    // A body that was never given a network refuses to run, whichever of the three calls is used.
    const CPtr<CLattixCNNBasedRleImageClassifierBody> empty = New<CLattixCNNBasedRleImageClassifierBody>();
    EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 56",
        empty->EstimateProbabilities(samplesOf({pictures[0]}), probabilities));
    EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 32",
        empty->EstimateProbabilities(CArray<CRleImageWithPadding>{rleImages[0]}, probabilities));
    CArray<CArray<CFloatVector>> results;
    EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 82",
        empty->ReadFromMultipleSinks(samplesOf({pictures[0]}), {L"sink"}, results));
    // The refused calls of EstimateProbabilities above all received this array, so none of them
    // left a partial answer in it.
    EXPECT_TRUE(probabilities.IsEmpty());
}

// Image i of every sample fills source i, and a sample without it is refused.
TEST(NetworkBody, FillsEachSourceFromItsImageOfEverySample)
{
    const CPtr<CLattixCNNBasedRleImageClassifierBody> body = pixelsBody(2);
    const auto sample = [](int first, int second) {
        return std::make_unique<CArray<CPtr<const Image::IImage>>>(
            CArray<CPtr<const Image::IImage>>{blackAt(first).ToImage(), blackAt(second).ToImage()});
    };
    CSamples samples;
    // The sink reads the second source, so the samples (0, 1) and (2, 3) must answer 1 and 3.
    // Swapped images would give 0 and 2.
    samples.Add(sample(0, 1));
    samples.Add(sample(2, 3));
    CArray<CFloatVector> result;
    body->EstimateProbabilities(samples, result);
    ASSERT_EQ(result.Size(), 2);
    EXPECT_EQ(valuesOf(result[0]), pixelsOf(1));
    EXPECT_EQ(valuesOf(result[1]), pixelsOf(3));

    // Three samples still fit the batch of eight, so the refusal comes from the missing second
    // image alone.
    samples.Add(
        std::make_unique<CArray<CPtr<const Image::IImage>>>(CArray<CPtr<const Image::IImage>>{blackAt(4).ToImage()}));
    EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 209", body->EstimateProbabilities(samples, result));
}

// The archive keeps the network and its fillers; a version above 0 is refused.
TEST(NetworkBody, ReadsBackItsArchive)
{
    // This body starts without a network, so whatever it answers below must have come from the
    // archive.
    const CPtr<CLattixCNNBasedRleImageClassifierBody> read = New<CLattixCNNBasedRleImageClassifierBody>();
    LoadBytes(ToBytes(*pixelsBody()), [&](CArchive& archive) { read->Serialize(archive); });
    CArray<CFloatVector> result;
    read->EstimateProbabilities(samplesOf({blackAt(3)}), result);
    ASSERT_EQ(result.Size(), 1);
    EXPECT_EQ(valuesOf(result.First()), pixelsOf(3));
    EXPECT_ERROR(BadArchive, LoadBytes(CBytes().Small(1), [&](CArchive& archive) { read->Serialize(archive); }));
}

// The body has no XML form, and so an image classifier with it has none: storing it fails, alone or in a
// collection's export, which then writes no file, and so does reading a body of either of its names.
TEST(NetworkBody, LeavesItsClassifierWithoutAnXmlForm)
{
    // The body gives five values for two targets, which does not matter here because the network
    // is never run.
    const CImageClassifier classifier(L"Pixels", {}, twoTargets(L"White", L"Black"), nullptr, pixelsBody());
    const CXmlText stored("<RleImageClassifier/>");
    CXMLElement root = stored.Root();
    EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 179", classifier.Store(root));

    CClassifiersCollection collection;
    // The collection gets a heap copy, as the classifier itself is a local object.
    collection.Add(new CImageClassifier(classifier));
    const CTempFolder folder;
    EXPECT_ERROR(
        "InternalError LtxCNNBasedImageClassifierBody 179", collection.StoreClassifiersToXML(folder.Path(), L"Export"));
    EXPECT_TRUE(folder.List().empty());

    for (const std::string name :
        {"Folion.LtxCNNBasedImageClassifierBody", "Folion.LtxCNNBasedRleImageClassifierBody"}) {
        // The version, the name and the empty lists are there so that loading gets as far as the
        // body, where both names must end at the same check.
        const std::string xml = R"(<RleImageClassifier Version="1" Name="Pixels"><BasesNames/><Targets/>)"
                                R"(<ClassifierBody ExternalName=")"
            + name + R"("/></RleImageClassifier>)";
        EXPECT_ERROR("InternalError LtxCNNBasedImageClassifierBody 186", CImageClassifier().Load(CXmlText(xml).Root()))
            << name;
    }
}

TEST(MultiTaskClassifier, AnswersTwoTasksFromOneRunThroughTheManager)
{
    const CPatternsFolder patterns;
    {
        // The inner scope ends the life of this collection before the manager is asked, so the
        // classifier tested below is the one read from the file.
        CClassifiersCollection collection;
        // The tasks Ink and Side answer from the sinks SinkInk and SinkSide, and the target lists
        // belong to the tasks by position.
        collection.Add(new CMultiTaskImageClassifier(L"Tasks", {L"Base"}, {L"Ink", L"Side"},
            {twoTargets(L"White", L"Black"), twoTargets(L"Left", L"Right")}, nullptr, twoTasksBody()));
        collection.SaveToFile(patterns / L"Tasks.clc");
    }
    // The name TASKS finds the classifier stored as Tasks, so case does not count in this lookup.
    // The result is kept as a plain reference that owns nothing, which is why the manager is
    // released only after the last use.
    const CMultiTaskImageClassifier& classifier =
        *CClassifiersManager::GetObjectW()->GetMultiTaskImageClassifier(L"Tasks", L"TASKS");
    EXPECT_EQ(classifier.GetBasesNames(), CArray<CUnicodeString>{L"Base"});
    const auto result = classifier.EstimateBatchProbabilities({CPtr<const Image::IImage>(leftBar.ToImage()),
        CPtr<const Image::IImage>(fullRight.ToImage()), CPtr<const Image::IImage>(blank.ToImage())});
    CArray<CClassificationTarget> classes;
    result.ClassifyBatch(L"Side", classes);
    // A blank picture ties, and the first target wins.
    EXPECT_EQ(classes,
        (CArray<CClassificationTarget>{
            CClassificationTarget(L"Left"), CClassificationTarget(L"Right"), CClassificationTarget(L"Left")}));
    CArray<double> black;
    // Black is the second target of Ink and so gets the sink's value p itself: 0.5, 0.75 and 0 for
    // the three pictures.
    result.GetBatchProbabilities(L"Ink", CClassificationTarget(L"Black"), black);
    EXPECT_EQ(black, (CArray<double>{0.5, 0.75, 0}));
    // Calls without a batch speak of the first picture. Its ink is 0.5 to 0.5, a tie that goes to
    // White as the first target.
    EXPECT_EQ(result.Classify(L"Ink"), CClassificationTarget(L"White"));
    CFloatVector first;
    result.GetProbabilities(L"Ink", first);
    EXPECT_EQ(valuesOf(first), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(result.GetTargetAssociatedWith(L"Side", L"Right"), CClassificationTarget(L"Right"));
    // A target is looked up only among those of the given task, and Black belongs to Ink. Task
    // names, unlike the classifier's name above, must match in case, so "ink" is refused.
    EXPECT_ERROR("InternalError MultiTaskImageClassifier 74", result.GetTargetAssociatedWith(L"Side", L"Black"));
    EXPECT_ERROR("InternalError MultiTaskImageClassifier 150", result.Classify(L"ink"));
    EXPECT_ERROR(
        "InternalError MultiTaskImageClassifier 159", result.GetProbability(L"Ink", CClassificationTarget(L"Left")));
    EXPECT_ERROR("InternalError MultiTaskImageClassifier 211", classifier.EstimateBatchProbabilities({}));
    CClassifiersManager::ReleaseObject();
}

TEST(MultiTaskClassifier, RefusesTasksOfOneTarget)
{
    CClassificationTargets one;
    one.Add(CClassificationTarget(L"Only"));
    EXPECT_ERROR("InternalError MultiTaskImageClassifier 189",
        CMultiTaskImageClassifier(L"T", {}, {L"A"}, {one}, nullptr, twoTasksBody()));
    // Two tasks come with one list of targets. That list is also too short, yet the number differs
    // from the one above, so the lists are counted before their contents are checked.
    EXPECT_ERROR("InternalError MultiTaskImageClassifier 182",
        CMultiTaskImageClassifier(L"T", {}, {L"A", L"B"}, {one}, nullptr, twoTasksBody()));
}

TEST(MultiTaskClassifier, ItsArchiveHoldsTheTasksInOrderAndOnlyAValidClassifier)
{
    CMultiTaskImageClassifier classifier(L"T", {L"Base"}, {L"Ink", L"Side"},
        {twoTargets(L"White", L"Black"), twoTargets(L"Left", L"Right")}, nullptr, twoTasksBody());
    classifier.SetTrainingParams({{L"Rate", L"1"}});
    const std::string bytes = StoreBytes([&](CArchive& archive) { classifier.Serialize(archive); });
    // The archive must begin with the version, the name, the bases and the number of tasks, then
    // the name and targets of each task in order. The training parameters set above have no place
    // in this part. The comparison stops at the class name of the body, so the network's own bytes
    // are not pinned down here.
    const std::string head = CBytes()
                                 .Small(0)
                                 .String("T")
                                 .Strings({"Base"})
                                 .Int(2)
                                 .String("Ink")
                                 .Int(2)
                                 .Target("White")
                                 .Target("Black")
                                 .String("Side")
                                 .Int(2)
                                 .Target("Left")
                                 .Target("Right")
                                 .Small(0) // No preprocessor.
                                 .NewClass("Folion.LtxCNNBasedImageClassifierBody");
    ASSERT_EQ(bytes.substr(0, head.size()), head);

    CMultiTaskImageClassifier read;
    // A different rate is set beforehand to show that loading empties the parameters: neither the
    // old value 2 nor the stored classifier's 1 is left.
    read.SetTrainingParams({{L"Rate", L"2"}});
    LoadBytes(bytes, [&](CArchive& archive) { read.Serialize(archive); });
    EXPECT_TRUE(read.GetTrainingParams().IsEmpty());
    EXPECT_EQ(read.GetBasesNames(), CArray<CUnicodeString>{L"Base"});
    CFloatVector side;
    read.EstimateProbabilities(leftBar.ToImage()).GetProbabilities(L"Side", side);
    EXPECT_EQ(valuesOf(side), (std::vector<double>{1, 0}));

    // One target less, and a negative version and counts.
    const std::pair<CBytes, CBytes> damages[] = {
        {CBytes().Int(2).Target("White").Target("Black"), CBytes().Int(1).Target("White")},
        {CBytes().Small(0).String("T"), CBytes().Small(-1).String("T")},
        {CBytes().Int(1).String("Base"), CBytes().Int(-1).String("Base")},
        {CBytes().Int(2).String("Ink"), CBytes().Int(-2).String("Ink")},
        {CBytes().Int(2).Target("Left"), CBytes().Int(-2).Target("Left")}};
    // Each piece takes in the neighbouring string or target, because a count of 2 occurs in
    // several places and the change must hit the intended one. Every damage is read into a new
    // classifier, so no earlier failure can influence the next.
    for (const auto& [piece, replacement] : damages) {
        const std::string damage = Replaced(bytes, piece.Get(), replacement.Get());
        CMultiTaskImageClassifier refused;
        EXPECT_ERROR(BadArchive, LoadBytes(damage, [&](CArchive& archive) { refused.Serialize(archive); }));
    }
    // A classifier made by default is refused on writing already, so an archive of it never comes
    // about.
    CMultiTaskImageClassifier empty;
    EXPECT_ERROR(BadArchive, StoreBytes([&](CArchive& archive) { empty.Serialize(archive); }));
}

// A network that paints RLE records answers as its twin that reads pixels.
TEST(NetworkBody, RleRecordsEqualPixels)
{
    const std::vector<float> weights{0.5F, -1, 2, 0.25F, 1, -0.5F, 3, 1.5F};
    CHandNetwork pixels;
    pixels.Sink(pixels.FullyConnected(pixels.Source("in", 2, 2, 4, 1, WhitePositive()), weights, {0.1F}));
    CHandNetwork records;
    auto paint = New<Lattix::CRleInputLayer>(Lattix::GetDefaultCpuMathEngine());
    // Black -1 and white +1 repeat what the pixel source feeds, which the twins need in order to
    // agree.
    paint->SetStrokeValue(-1);
    paint->SetNonStrokeValue(1);
    records.Sink(records.FullyConnected(
        records.Then(paint, records.Source("in", 2, 2, 4, 1, New<CRleSourceBlobFiller>())), weights, {0.1F}));
    const CPtr<CLattixCNNBasedRleImageClassifierBody> pixelBody = New<CLattixCNNBasedRleImageClassifierBody>();
    pixelBody->SetCnnWrapper(pixels.Wrapper);
    const CPtr<CLattixCNNBasedRleImageClassifierBody> recordBody = New<CLattixCNNBasedRleImageClassifierBody>();
    recordBody->SetCnnWrapper(records.Wrapper);

    // The padding adds one white column on the left and one on the right, which widens the 2 x 2
    // picture to the 4 x 2 input. Black at (0, 0) and (1, 1) thereby moves to (1, 0) and (2, 1).
    const CArray<CRleImageWithPadding> images{CRleImageWithPadding(CPixels::Draw({"#.", ".#"}).ToRle(), 1, 0, 1, 0)};
    CArray<CFloatVector> fromPixels;
    CArray<CFloatVector> fromRecords;
    pixelBody->EstimateProbabilities(images, fromPixels);
    recordBody->EstimateProbabilities(images, fromRecords);
    ASSERT_EQ(fromPixels.Size(), 1);
    // White +1 everywhere but at (1, 0) and (2, 1), where black is -1.
    const double sum = 0.5 + 1 + 2 + 0.25 + 1 - 0.5 - 3 + 1.5 + 0.1;
    // The sum is 2.85, so the pair is (-1.85, 2.85): the value is not forced into the range from 0
    // to 1. A tolerance is needed because 0.1 is not exact as a float.
    ASSERT_EQ(fromPixels.First().Size(), 2);
    EXPECT_NEAR(fromPixels.First()[1], sum, 1e-6);
    EXPECT_NEAR(fromPixels.First()[0], 1 - sum, 1e-6);
    EXPECT_EQ(valuesOf(fromRecords.First()), valuesOf(fromPixels.First()));
}

} // namespace

} // namespace Testing
