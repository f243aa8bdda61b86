/*
 * Forms the two ends of a network: the source hands out a blob given from outside, and the sink
 * keeps the blob that reaches it. A source stores only its blob's description, so after loading it
 * holds `pendingDesc`, from which GetBlob creates the blob when first asked.
 */
#include "LayerTools.h"

namespace Lattix {

using namespace Bsl;

namespace {

const auto sourceRegistration = RegisterLayer<CSourceLayer>("Lattix.Source");
const auto sinkRegistration = RegisterLayer<CSinkLayer>("Lattix.Sink");

} // namespace

CSourceLayer::CSourceLayer(IMathEngine& engine) : CBaseLayer(engine, "Source", false) {}

const CPtr<CDnnBlob>& CSourceLayer::GetBlob() const
{
    if (blob == nullptr && pendingDesc.has_value()) {
        blob = CDnnBlob::CreateBlob(MathEngine(), pendingDesc->GetDataType(), *pendingDesc);
    }
    return blob;
}

const CBlobDesc* CSourceLayer::GetBlobDesc() const
{
    return blob != nullptr ? &blob->GetDesc() : pendingDesc ? &*pendingDesc : nullptr;
}

void CSourceLayer::SetBlob(const CPtr<CDnnBlob>& newBlob)
{
    const CBlobDesc* desc = GetBlobDesc();
    // A blob of an equal description is swapped in without a reshape.
    if (desc == nullptr || newBlob == nullptr || *desc != newBlob->GetDesc()) {
        ForceReshape();
    }
    blob = newBlob;
    pendingDesc.reset();
}

void CSourceLayer::Reshape()
{
    Require(GetInputCount() == 0, "the source \"{}\" has inputs", GetName());
    Require(GetBlob() != nullptr, "the source \"{}\" has no blob", GetName());
    outputDescs.Add(blob->GetDesc());
    outputBlobs.Add(blob);
}

void CSourceLayer::RunOnce()
{
    // Assigned at each run, since SetBlob may have replaced the blob after the last Reshape.
    outputBlobs[0] = blob;
}

void CSourceLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    // Asks for the description, not the blob, so that storing a freshly loaded source allocates
    // nothing.
    bool hasBlob = GetBlobDesc() != nullptr;
    archive.Serialize(hasBlob);
    if (archive.IsLoading()) {
        blob = nullptr;
        pendingDesc.reset();
    }
    if (!hasBlob) {
        return;
    }
    CBlobDesc desc = archive.IsStoring() ? *GetBlobDesc() : CBlobDesc();
    archive.Serialize(desc);
    if (archive.IsLoading()) {
        pendingDesc = desc;
    }
}

CSinkLayer::CSinkLayer(IMathEngine& engine) : CBaseLayer(engine, "Sink", false) {}

void CSinkLayer::Reshape()
{
    CheckSingleInput();
    // Drops the result of the earlier shape until the next run sets a new one.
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
