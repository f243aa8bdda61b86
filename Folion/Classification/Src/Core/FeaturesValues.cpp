/*
 * Implements containers of feature values for three element types: double, char and unsigned char.
 * The shared template builds subsets, float vectors and raw views from the size and buffer that a
 * container exposes, and the simple container adds storage, duplication and archiving. Class
 * registration at the end gives each concrete type a name.
 */
#include <Folion/Core/FeaturesValues.h>

namespace Folion {

static_assert(std::is_signed_v<char>, "char features run from -128 to 127");

// Reached by containers that do not override it; the message carries the dynamic type.
CRawFeaturesValues IFeaturesValues::GetRawValues() const
{
    ThrowInternalError("{} is not a container of double, char or unsigned char values", {TypeName(typeid(*this))});
}

template<FeatureValue T>
CPtr<IFeaturesValues> ISimpleFeaturesValues<T>::GetSubset(const CArray<int>& indices) const
{
    const std::span<const T> values = ValuesAs<T>(*this);
    // Duplicating yields a container of the same concrete type, which is then resized and
    // overwritten. The values come from this object, not from the copy, so indices may repeat or
    // run in any order: 5, 7, 9 with indices 2, 0 gives 9, 5.
    const CPtr<ISimpleFeaturesValues> subset = CheckCast<ISimpleFeaturesValues>(Duplicate());
    subset->SetSize(indices.Size());
    std::ranges::transform(indices, subset->GetBuffer(), [values](int index) {
        RequireIndex(index, static_cast<int>(values.size()));
        return values[index];
    });
    return subset;
}

template<FeatureValue T>
CPtr<IFeaturesValues> ISimpleFeaturesValues<T>::GetSubset(const CDynamicBitSet& indices) const
{
    return GetSubset(indices.Elements());
}

template<FeatureValue T>
Lattix::CSparseFloatVector ISimpleFeaturesValues<T>::ToSparseVector() const
{
    Lattix::CSparseFloatVector vector(Size());
    for (int index = 0; const T value : ValuesAs<T>(*this)) {
        // Features are kept as double or as small integers but handed to the engine as float, so
        // doubles may lose precision here.
        vector.SetAt(index++, static_cast<float>(value));
    }
    return vector;
}

template<FeatureValue T>
Lattix::CFloatVector ISimpleFeaturesValues<T>::ToFloatVector() const
{
    Lattix::CFloatVector vector(Size());
    for (int index = 0; const T value : ValuesAs<T>(*this)) {
        vector.SetAt(index++, static_cast<float>(value));
    }
    return vector;
}

template<FeatureValue T>
CRawFeaturesValues ISimpleFeaturesValues<T>::GetRawValues() const
{
    // Passes on the pointer to the container's own buffer, so the result must not outlive the
    // container or a change of its size.
    return {FeatureTypeOf<T>, Size(), GetBuffer()};
}

template<FeatureValue T>
CPtr<IFeaturesValues> CSimpleFeaturesValues<T>::Duplicate() const
{
    return New<CSimpleFeaturesValues>(std::span<const T>(values));
}

template<FeatureValue T>
void CSimpleFeaturesValues<T>::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        // The element count precedes the raw bytes, so that loading can size the buffer before
        // filling it. Three doubles take 24 bytes after the count.
        archive << values.Size();
        archive.Write(values.GetPtr(), values.Size() * sizeof(T));
    } else {
        values.SetSize(archive.ReadCount(sizeof(T)));
        archive.Read(values.GetPtr(), values.Size() * sizeof(T));
    }
}

// The template bodies are visible in this source file alone, so a further element type needs its
// own instantiations here.
template struct ISimpleFeaturesValues<double>;
template struct ISimpleFeaturesValues<char>;
template struct ISimpleFeaturesValues<unsigned char>;
template class CSimpleFeaturesValues<double>;
template class CSimpleFeaturesValues<char>;
template class CSimpleFeaturesValues<unsigned char>;

const ISimpleFeaturesValues<double>* AsDoubleFeaturesValues(const IFeaturesValues* values)
{
    return CheckCast<const ISimpleFeaturesValues<double>>(values);
}

namespace {

const auto doubleRegistration = RegisterClass<CDoubleSimpleFeaturesValues>(L"Folion.DoubleSimpleFeaturesValues");
const auto charRegistration = RegisterClass<CCharSimpleFeaturesValues>(L"Folion.CharSimpleFeaturesValues");
const auto ucharRegistration = RegisterClass<CUCharSimpleFeaturesValues>(L"Folion.UCharSimpleFeaturesValues");

} // namespace

} // namespace Folion
