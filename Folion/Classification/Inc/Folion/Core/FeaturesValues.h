#pragma once

#include <Folion/Core/FeatureInfo.h>
#include <Lattix/FloatVector.h>

namespace Folion {

// The values of an array-backed container, without their C++ type.
struct CRawFeaturesValues {
    TFeatureType Type;
    int Size;
    const void* Buffer;
};

// The values of one object's features. Once filled, a container may be read by any number of threads.
struct BSL_EXPORT IFeaturesValues : virtual IObject {
    virtual int Size() const = 0;
    // A new container of the same class. An index outside the values is an internal error.
    virtual CPtr<IFeaturesValues> GetSubset(const CArray<int>& indices) const = 0;
    virtual CPtr<IFeaturesValues> GetSubset(const CDynamicBitSet& indices) const = 0;
    virtual Lattix::CSparseFloatVector ToSparseVector() const = 0;
    virtual Lattix::CFloatVector ToFloatVector() const = 0;
    virtual CPtr<IFeaturesValues> Duplicate() const = 0;

    // How models reach the values in one call, where a checked cast would cost more than many a model.
    // An internal error for a container that is not an ISimpleFeaturesValues.
    virtual CRawFeaturesValues GetRawValues() const;
};

// Values that lie in one array.
template<FeatureValue T>
struct BSL_EXPORT ISimpleFeaturesValues : IFeaturesValues {
    virtual void SetSize(int count) = 0;
    // Null when there are no values.
    virtual T* GetBuffer() = 0;
    virtual const T* GetBuffer() const = 0;

    CPtr<IFeaturesValues> GetSubset(const CArray<int>& indices) const override;
    CPtr<IFeaturesValues> GetSubset(const CDynamicBitSet& indices) const override;
    Lattix::CSparseFloatVector ToSparseVector() const override;
    Lattix::CFloatVector ToFloatVector() const override;
    CRawFeaturesValues GetRawValues() const override;
};

// The container. Up to 16 values need no allocation of their own.
template<FeatureValue T>
class BSL_EXPORT CSimpleFeaturesValues final : public ISimpleFeaturesValues<T> {
public:
    CSimpleFeaturesValues() = default;
    explicit CSimpleFeaturesValues(std::span<const T> values) { this->values.Assign(values); }

    int Size() const override { return values.Size(); }
    void SetSize(int count) override { values.SetSize(count); }
    T* GetBuffer() override { return values.IsEmpty() ? nullptr : values.GetPtr(); }
    const T* GetBuffer() const override { return values.IsEmpty() ? nullptr : values.GetPtr(); }
    CRawFeaturesValues GetRawValues() const override { return {FeatureTypeOf<T>, Size(), GetBuffer()}; }
    CPtr<IFeaturesValues> Duplicate() const override;
    void Serialize(CArchive& archive) override;

private:
    CFastArray<T, 16> values;
};

extern template struct ISimpleFeaturesValues<double>;
extern template struct ISimpleFeaturesValues<char>;
extern template struct ISimpleFeaturesValues<unsigned char>;
extern template class CSimpleFeaturesValues<double>;
extern template class CSimpleFeaturesValues<char>;
extern template class CSimpleFeaturesValues<unsigned char>;

using CDoubleSimpleFeaturesValues = CSimpleFeaturesValues<double>;
using CCharSimpleFeaturesValues = CSimpleFeaturesValues<char>;
using CUCharSimpleFeaturesValues = CSimpleFeaturesValues<unsigned char>;

// The values in place. A container of another element type is an internal error.
template<FeatureValue T>
std::span<const T> ValuesAs(const CRawFeaturesValues& raw)
{
    Require(raw.Type == FeatureTypeOf<T>, "the values have the type {}, not {}", raw.Type, FeatureTypeOf<T>);
    return {static_cast<const T*>(raw.Buffer), static_cast<std::size_t>(raw.Size)};
}

template<FeatureValue T>
std::span<const T> ValuesAs(const IFeaturesValues& values)
{
    return ValuesAs<T>(values.GetRawValues());
}

// Calls the visitor with the values as a std::span of their own type.
template<class Visitor>
decltype(auto) VisitValues(const IFeaturesValues& values, Visitor&& visitor)
{
    const CRawFeaturesValues raw = values.GetRawValues();
    if (raw.Type == TFeatureType::Double) {
        return visitor(ValuesAs<double>(raw));
    }
    return raw.Type == TFeatureType::Char ? visitor(ValuesAs<char>(raw)) : visitor(ValuesAs<unsigned char>(raw));
}

// Values of another kind are an internal error.
BSL_EXPORT const ISimpleFeaturesValues<double>* AsDoubleFeaturesValues(const IFeaturesValues* values);

} // namespace Folion
