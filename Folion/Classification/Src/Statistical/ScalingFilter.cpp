/*
 * Normalizes an object's values feature by feature and renames the features to match. Filter
 * computes the new values and takes the names from GetFilteredFeaturesSet, which keeps the last
 * pair of input and output sets, so that a run of objects with equal sets converts the names once.
 * The work rests on two vectors of one length: findFault holds that rule, and Filter, Serialize
 * and DoLoad each apply it.
 */
#include "ScalingFilter.h"

#include <Folion/Core/FeatureInfo.h>

namespace Folion {

namespace {

const auto registration = RegisterClass<CScalingFilter>(L"Folion.ScalingFilter");

constexpr int CurrentVersion = 0;

// Empty pieces are dropped, so repeated, leading and trailing delimiters vanish. If the delimiter
// were a slash, a/b//c would become a/b/Normalizedc, and a alone Normalizeda. The pieces are views
// into name, which has to outlive them.
CUnicodeString normalizedName(const CUnicodeString& name)
{
    const std::wstring_view delimiter = CFeatureInfo::groupFeatureDelimiter;
    CArray<std::wstring_view> pieces;
    for (std::wstring_view rest = name.View();;) {
        const std::size_t end = rest.find(delimiter);
        if (const std::wstring_view piece = rest.substr(0, end); !piece.empty()) {
            pieces.Add(piece);
        }
        if (end == std::wstring_view::npos) {
            break;
        }
        rest.remove_prefix(end + delimiter.size());
    }
    Require(!pieces.IsEmpty(), "the feature name \"{}\" has no part", name);
    CUnicodeString result;
    for (int i = 0; i < pieces.Size(); ++i) {
        result += i == 0 ? L"" : delimiter;
        result += i + 1 == pieces.Size() ? L"Normalized" : L"";
        result += pieces[i];
    }
    return result;
}

} // namespace

CFault CScalingFilter::findFault() const
{
    if (shifts.Size() != scales.Size()) {
        return Format("there are {} Shifts and {} Scales", {shifts.Size(), scales.Size()});
    }
    return {};
}

CFault CScalingFilter::FindInputFault(const CFeaturesSet& input) const
{
    // Only the count is compared, not the names. findFault ties the scales to the shifts, so the
    // shifts speak for both.
    if (input.Size() != shifts.Size()) {
        return Format("there are {} Shifts for {} features", {shifts.Size(), input.Size()});
    }
    return {};
}

CObjectFeatures CScalingFilter::Filter(const CObjectFeatures& features) const
{
    // The loop below indexes both vectors by the count of values; this check and the one on the
    // count keep it inside them. A value of 5 with shift 2 and scale 0.5 gives 1.5.
    RequireValid(findFault());
    const std::span<const double> values = ValuesAs<double>(*features.GetFeaturesValues());
    const int count = static_cast<int>(values.size());
    Require(count == shifts.Size(), "{} values meet {} Shifts", count, shifts.Size());
    const auto result = New<CDoubleSimpleFeaturesValues>();
    result->SetSize(count);
    double* output = result->GetBuffer();
    for (int i = 0; i < count; ++i) {
        output[i] = (values[i] - shifts[i]) * scales[i];
    }
    return CObjectFeatures(result, GetFilteredFeaturesSet(features.GetFeaturesSet()));
}

CFeaturesSet CScalingFilter::GetFilteredFeaturesSet(const CFeaturesSet& input) const
{
    // The flag keeps the first call from matching a lastInput that was never filled.
    if (!hasLastOutput || !(input == lastInput)) {
        const CMemoryManagerSwitcher defaultMemory(nullptr);
        CFeaturesSet output;
        output.SetBufferSize(input.Size());
        for (const CUnicodeString& name : input) {
            output.Add(normalizedName(name));
        }
        // A copy of its own: the caller's names may come from a memory manager that goes sooner.
        lastInput = *input.Duplicate();
        lastOutput = output;
        hasLastOutput = true;
    }
    return lastOutput;
}

void CScalingFilter::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(shifts, scales);
    CheckValid(archive, findFault());
}

void CScalingFilter::DoStore(CXMLElement& element) const
{
    AppendVector(element, L"Shifts", shifts);
    AppendVector(element, L"Scales", scales);
}

void CScalingFilter::DoLoad(const CXMLElement& element)
{
    shifts = RequireVector(element, L"Shifts");
    scales = RequireVector(element, L"Scales");
    CheckValidXml(findFault());
}

} // namespace Folion
