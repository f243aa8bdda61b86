#pragma once

#include <Folion/Core/FloatVector.h>

// Table factors: functions over a few discrete variables, one value per joint assignment of their states. The
// assignments are counted like an odometer whose first position turns fastest, so the index of (a0, a1, ...) over
// the counts (c0, c1, ...) is a0 + c0 * (a1 + c1 * (...)). Factors share their values between copies through counts
// that are not atomic: a factor and its copies stay on one thread. Every failure is an internal error.
namespace Folion {

// A variable of a factor: the id it is known by and the number of its states.
struct CFactorVariableInfo {
    int Id;
    // At least 1.
    int ValuesCount;

    friend bool operator==(const CFactorVariableInfo&, const CFactorVariableInfo&) = default;
};

// One state index per position of a domain.
using CFactorAssignment = CFastArray<int, 4>;

// The ordered variables of a factor, no id twice. The order fixes the layout of the values.
class BSL_EXPORT CFactorDomain : public CFastArray<CFactorVariableInfo, 4> {
public:
    CFactorDomain() = default;
    CFactorDomain(std::initializer_list<CFactorVariableInfo> variables);

    // A count below 1, or an id that is there already, is an internal error.
    void Add(const CFactorVariableInfo& info);
    // The position of the variable, or NotFound.
    int Find(int id) const;
    // Whether every variable of this domain is in the other. The positions there of those found are appended, in
    // this domain's order.
    bool IsSubsetOf(const CFactorDomain& other, CArray<int>* positions = nullptr) const;
    CDynamicBitSet GetAsSet() const;
    // The number of assignments: 1 for the empty domain. A count beyond the range of int is an internal error.
    int GetFactorValuesCount() const;
};

// The variables of the first that the second holds too, in the first's order.
BSL_EXPORT CFactorDomain GetIntersection(const CFactorDomain& first, const CFactorDomain& second);
// The assignment must be empty; it becomes all zeros.
BSL_EXPORT void GetFirstAssignment(const CFactorDomain& domain, CFactorAssignment& assignment);
// One step of the odometer. The step after the last assignment gives the first again.
BSL_EXPORT void GetNextAssignment(const CFactorDomain& domain, CFactorAssignment& assignment);
BSL_EXPORT int GetIndexOfAssignment(const CFactorDomain& domain, const CFactorAssignment& assignment);

// A domain with exactly one value per assignment. The empty factor, with no variables and no values, is what the
// default constructor makes and the neutral operand of the operators below.
class BSL_EXPORT CFactor {
public:
    CFactor() = default;
    // The values are shared; a length other than the domain's count of assignments is an internal error.
    CFactor(const CFactorDomain& domain, const CFloatVector& values);
    // Over the one variable {id, the length of the values}, which must not be 0.
    CFactor(int id, const CFloatVector& values);

    const CFactorDomain& GetDomain() const { return domain; }
    const CFloatVector& GetValues() const { return values; }
    // Writes go through the vector's copy-on-write.
    CFloatVector& GetValuesRW() { return values; }
    bool IsEmpty() const { return domain.IsEmpty(); }

    double GetValue(int index) const;
    double GetValue(const CFactorAssignment& assignment) const;
    // Factors that shared the values keep their own.
    void SetValue(const CFactorAssignment& assignment, double value);

    // Sums the given variables out; those that the factor lacks are ignored. Summing out all leaves the empty factor.
    void MarginalizeOut(const CFactorDomain& variables);
    // Keeps exactly the target's variables, in the target's order, summing the others out. Each must be in this
    // factor with the same count. A factor without variables stays as it is; an empty target leaves the empty factor.
    void ProjectOn(const CFactorDomain& target);
    // Keeps the one variable. A factor over a single variable is left as it is without looking at the id, as the
    // engines have always relied on; with two or more, an id that the factor lacks is an internal error.
    void ProjectOn(int id);
    // Scales the values to sum 1. A sum of exactly 0 gives the uniform distribution; any other sum, negative or not
    // finite, divides. A factor without values is an internal error.
    void Normalize();

private:
    CFactorDomain domain;
    CFloatVector values;
};

// Over the union of the domains: the first's variables, then the second's new ones. A variable that both hold with
// different counts is an internal error. When either operand is empty the result is a copy of the other, whatever
// the operation. Division is plain: a zero divisor gives an infinity, 0 / 0 not a number.
BSL_EXPORT CFactor operator+(const CFactor& first, const CFactor& second);
BSL_EXPORT CFactor operator*(const CFactor& first, const CFactor& second);
BSL_EXPORT CFactor operator/(const CFactor& first, const CFactor& second);

// False when the domains differ, also only in order, or when some values differ by more than epsilon. A difference
// that is not a number passes.
BSL_EXPORT bool AreApproximatelyEqual(const CFactor& first, const CFactor& second, double epsilon);

} // namespace Folion
