/*
 * Makes seeded random values and image shapes for the tests and takes networks through their
 * archive form. Input reaches a network through its layer "source", so SetRandomSource needs a
 * network that has a source of that name.
 */
#include "DnnSupport.h"

namespace Testing {

using namespace Lattix;

std::vector<float> RandomValues(std::size_t count, unsigned int seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-1, 1);
    std::vector<float> values(count);
    for (float& value : values) {
        value = distribution(generator);
    }
    return values;
}

CArray<float> RandomArray(int count, unsigned int seed)
{
    const std::vector<float> values = RandomValues(count, seed);
    return CArray<float>(values.begin(), values.end());
}

CBlobDesc ImageDesc(int objects, int height, int width, int channels)
{
    // The dimensions not set here stay 1, so the size is the product of the four: 2 objects of 1 x
    // 1 pixels with 2 channels hold 4 values.
    CBlobDesc desc;
    desc.SetDimSize(BD_BatchWidth, objects);
    desc.SetDimSize(BD_Height, height);
    desc.SetDimSize(BD_Width, width);
    desc.SetDimSize(BD_Channels, channels);
    return desc;
}

void SetRandomSource(CDnn& dnn, const CBlobDesc& desc, unsigned int seed)
{
    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(dnn.GetMathEngine(), CT_Float, desc);
    blob->CopyFrom(RandomValues(desc.BlobSize(), seed));
    CheckCast<CSourceLayer>(dnn.GetLayer("source"))->SetBlob(blob);
}

std::string StoreNet(CDnn& dnn)
{
    return StoreBytes([&](CArchive& archive) { dnn.Serialize(archive); });
}

std::string LoadNetError(const std::string& bytes)
{
    CRandom random;
    CDnn dnn(random, GetDefaultCpuMathEngine());
    return ErrorOf([&] { LoadBytes(bytes, [&](CArchive& archive) { dnn.Serialize(archive); }); });
}

void RoundTrip(CDnn& from, CDnn& to)
{
    CMemoryFile file;
    CArchive storing(file, CArchive::TDirection::Storing);
    from.Serialize(storing);
    // Closing comes before the file is read, so that all that was stored is in it.
    storing.Close();
    CArchive loading(file, CArchive::TDirection::Loading);
    to.Serialize(loading);
    // Bytes left over would mean that storing and loading disagree about the format.
    EXPECT_EQ(loading.BytesLeft(), 0);
}

} // namespace Testing
