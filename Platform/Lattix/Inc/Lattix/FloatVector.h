#pragma once

#include <Basalt/Basalt.h>

namespace Lattix {

// A dense vector of floats. A default vector is null, which the archive form tells apart from an empty one.
class BSL_EXPORT CFloatVector {
public:
    CFloatVector() = default;
    explicit CFloatVector(int size, float value = 0) : values(size, value), isNull(false) {}
    CFloatVector(std::initializer_list<float> values) : values(values), isNull(false) {}

    bool IsNull() const { return isNull; }
    int Size() const { return values.Size(); }
    float operator[](int index) const { return values[index]; }
    void SetAt(int index, float value) { values[index] = value; }
    const float* GetPtr() const { return values.GetPtr(); }
    const float* begin() const { return values.begin(); }
    const float* end() const { return values.end(); }

    // The size as a small value, -1 for a null vector, then each element as a double.
    void Serialize(Bsl::CArchive& archive);

    bool operator==(const CFloatVector&) const = default;

private:
    Bsl::CArray<float> values;
    bool isNull = true;
};

// A vector that keeps only the elements that were set, ordered by index. All others are 0.
class BSL_EXPORT CSparseFloatVector {
public:
    // A value that was set, and its index.
    struct CElement {
        int Index;
        float Value;
    };

    explicit CSparseFloatVector(int bufferSize = 0) { elements.SetBufferSize(bufferSize); }

    int NumberOfElements() const { return elements.Size(); }
    const CElement* begin() const { return elements.begin(); }
    const CElement* end() const { return elements.end(); }
    float GetValue(int index) const;
    void SetAt(int index, float value);

private:
    Bsl::CArray<CElement> elements;
};

} // namespace Lattix
