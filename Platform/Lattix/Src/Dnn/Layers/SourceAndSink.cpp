#include "LayerTools.h"

namespace Lattix {

using namespace Bsl;

namespace {

const auto sourceRegistration = RegisterLayer<CSourceLayer>("Lattix.Source");
const auto sinkRegistration = RegisterLayer<CSinkLayer>("Lattix.Sink");

} // namespace

CSourceLayer::CSourceLayer(IMathEngine& engine) : CBaseLayer(engine, "Source", false) {}

void CSourceLayer::SetBlob(const CPtr<CDnnBlob>& newBlob)
{
    if (blob == nullptr || newBlob == nullptr || blob->GetDesc() != newBlob->GetDesc()) {
        ForceReshape();
    }
    blob = newBlob;
}

void CSourceLayer::Reshape()
{
    Require(GetInputCount() == 0, "the source \"{}\" has inputs", GetName());
    Require(blob != nullptr, "the source \"{}\" has no blob", GetName());
    outputDescs.Add(blob->GetDesc());
    outputBlobs.Add(blob);
}

void CSourceLayer::RunOnce()
{
    outputBlobs[0] = blob;
}

void CSourceLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    bool hasBlob = blob != nullptr;
    archive.Serialize(hasBlob);
    if (!hasBlob) {
        blob = nullptr;
        return;
    }
    CBlobDesc desc = archive.IsStoring() ? blob->GetDesc() : CBlobDesc();
    archive.Serialize(desc);
    if (archive.IsLoading()) {
        blob = CDnnBlob::CreateBlob(MathEngine(), desc.GetDataType(), desc);
    }
}

CSinkLayer::CSinkLayer(IMathEngine& engine) : CBaseLayer(engine, "Sink", false) {}

void CSinkLayer::Reshape()
{
    CheckSingleInput();
    blob = nullptr;
}

void CSinkLayer::RunOnce()
{
    blob = inputBlobs[0];
}

void CSinkLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
}

} // namespace Lattix
