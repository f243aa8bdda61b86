#include <Lattix/FloatVector.h>

namespace Lattix {

using namespace Bsl;

void CFloatVector::Serialize(CArchive& archive)
{
    constexpr int nullSize = -1;
    if (archive.IsStoring()) {
        archive.WriteSmallValue(isNull ? nullSize : Size());
        for (const float value : values) {
            archive << static_cast<double>(value);
        }
    } else if (const int size = archive.ReadSmallValue(); size == nullSize) {
        *this = CFloatVector();
    } else {
        archive.CheckCount(size, sizeof(double));
        *this = CFloatVector(size);
        std::ranges::generate(values, [&] { return static_cast<float>(archive.Read<double>()); });
    }
}

float CSparseFloatVector::GetValue(int index) const
{
    const CElement* found = std::ranges::lower_bound(elements, index, {}, &CElement::Index);
    return found != end() && found->Index == index ? found->Value : 0;
}

void CSparseFloatVector::SetAt(int index, float value)
{
    Require(index >= 0, "the index {} is negative", index);
    CElement* found = std::ranges::lower_bound(elements, index, {}, &CElement::Index);
    if (found != end() && found->Index == index) {
        found->Value = value;
    } else {
        elements.InsertAt({index, value}, static_cast<int>(found - begin()));
    }
}

} // namespace Lattix
