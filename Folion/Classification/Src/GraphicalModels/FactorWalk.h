#pragma once

#include <Folion/GraphicalModels/Factor.h>

namespace Folion {

// Steps through the assignments of a domain in storage order and keeps, in step, an index into another layout: each
// position of the domain moves that index by its stride there, 0 for a variable that the layout lacks. So a loop
// over a factor reads or writes a projection, an operand or a separator without computing an index per entry.
class CFactorWalk {
public:
    CFactorWalk(const CFactorDomain& domain, std::span<const int> strides) : domain(domain), strides(strides)
    {
        GetFirstAssignment(domain, assignment);
    }

    int Index() const { return index; }
    const CFactorAssignment& Assignment() const { return assignment; }

    // The step after the last assignment gives the first again.
    void Next()
    {
        for (int position = 0; position < assignment.Size(); ++position) {
            const int count = domain[position].ValuesCount;
            index += strides[position];
            if (++assignment[position] < count) {
                return;
            }
            index -= strides[position] * count;
            assignment[position] = 0;
        }
    }

private:
    const CFactorDomain& domain;
    std::span<const int> strides;
    CFactorAssignment assignment;
    int index = 0;
};

// The sums of the factor's values over each assignment of the target, whose variables the factor must hold with the
// same counts: what ProjectOn keeps, for a caller that must leave the factor as it is.
CFloatVector ProjectedValues(const CFactor& factor, const CFactorDomain& target);

// target = target * factor, in place, for a target that holds every variable of the factor with the same count
// (otherwise an internal error): the domain stays as it is, and each entry is the same product as the operator's.
void MultiplyInto(CFactor& target, const CFactor& factor);

// The strides of the domain's own layout.
inline CFastArray<int, 4> GetStrides(const CFactorDomain& domain)
{
    CFastArray<int, 4> strides(domain.Size());
    int stride = 1;
    for (int position = 0; position < domain.Size(); ++position) {
        strides[position] = stride;
        stride *= domain[position].ValuesCount;
    }
    return strides;
}

// Multiplies each entry by the weight of the state that it gives the variable, which the factor must hold.
inline void MultiplyByWeights(CFactor& factor, int id, const CFloatVector& weights)
{
    const CFactorDomain& domain = factor.GetDomain();
    const int position = domain.Find(id);
    Require(position != NotFound, "the factor holds no variable {}", id);
    CFastArray<int, 4> strides(domain.Size());
    strides[position] = 1;
    const int size = factor.GetValues().Size();
    double* values = factor.GetValuesRW().CopyOnWrite();
    CFactorWalk walk(domain, strides);
    for (int index = 0; index < size; ++index) {
        values[index] *= weights[walk.Index()];
        walk.Next();
    }
}

} // namespace Folion
