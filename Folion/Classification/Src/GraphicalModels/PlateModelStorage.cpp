/*
 * Moves a plate model's parameters, domain and two CPD lists through binary archives and XML,
 * where both readers drop the inference state before they change anything and call initialize
 * last, when all the records are in place.
 */
#include "GraphicalStorage.h"

#include <Folion/GraphicalModels/PlateModel.h>

namespace Folion {

namespace {

constexpr int CurrentVersion = 1;

} // namespace

void CPlateModel::Serialize(CArchive& archive)
{
    if (archive.IsLoading()) {
        dropInference();
    }
    const int version = SerializeRecordVersion(archive, CurrentVersion);
    archive.Serialize(params, domain);
    SerializeRecords(archive, tabularCPDs);
    SerializeRecords(archive, virtualChildCPDs);
    if (version >= 1) {
        // An archive of version 0 holds no engine name. Reading one there would consume data that
        // belongs to whatever follows, so engineName keeps its present value.
        archive.Serialize(engineName);
    }
    if (archive.IsLoading()) {
        initialize();
    }
}

void CPlateModel::Store(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    AppendRecord(element, L"ClassifierParams", params);
    AppendRecord(element, L"Domain", domain);
    AppendRecords(element, L"TabularCPDs", L"CPD", tabularCPDs);
    AppendRecords(element, L"VirtualChildCPDs", L"CPD", virtualChildCPDs);
}

void CPlateModel::Load(const CXMLElement& element)
{
    dropInference();
    RequireVersion(element);
    params.Load(RequireChild(element, L"ClassifierParams"));
    domain.Load(RequireChild(element, L"Domain"));
    LoadRecords(RequireChild(element, L"TabularCPDs"), tabularCPDs);
    LoadRecords(RequireChild(element, L"VirtualChildCPDs"), virtualChildCPDs);
    initialize();
}

} // namespace Folion
