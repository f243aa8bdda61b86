/*
 * Implements factors as flat tables over a domain of variables, in which the first variable varies
 * fastest. The arithmetic rests on strides: for each position of a domain they say how far one
 * more state moves the index in another table, and CFactorWalk applies them while a loop runs
 * through the entries in storage order. Projection, the operators and in-place multiplication
 * differ mainly in how they build those strides. CFactorDomain guards what this needs, namely
 * distinct ids, positive counts and a table size within int.
 */
#include "FactorWalk.h"

#include <numeric>

namespace Folion {

CFactorDomain::CFactorDomain(std::initializer_list<CFactorVariableInfo> variables)
{
    for (const CFactorVariableInfo& info : variables) {
        Add(info);
    }
}

void CFactorDomain::Add(const CFactorVariableInfo& info)
{
    Require(info.ValuesCount >= 1, "the variable {} has {} values", info.Id, info.ValuesCount);
    Require(Find(info.Id) == NotFound, "the variable {} is in the domain already", info.Id);
    // The qualified name reaches the base array; a plain Add would call this method again.
    CFastArray::Add(info);
}

int CFactorDomain::Find(int id) const
{
    const auto found = std::ranges::find(*this, id, &CFactorVariableInfo::Id);
    return found == end() ? NotFound : static_cast<int>(found - begin());
}

// Appends to positions, in this domain's order, where each shared variable stands in the other.
// The loop does not stop at a missing variable, so positions can be partly filled when the result
// is false: ids (3, 9) against (7, 5, 3) append 2 and return false. Only ids are compared, not
// counts.
bool CFactorDomain::IsSubsetOf(const CFactorDomain& other, CArray<int>* positions) const
{
    bool isSubset = true;
    for (const CFactorVariableInfo& info : *this) {
        const int position = other.Find(info.Id);
        if (position == NotFound) {
            isSubset = false;
        } else if (positions != nullptr) {
            positions->Add(position);
        }
    }
    return isSubset;
}

CDynamicBitSet CFactorDomain::GetAsSet() const
{
    CDynamicBitSet set;
    for (const CFactorVariableInfo& info : *this) {
        set.Set(info.Id);
    }
    return set;
}

int CFactorDomain::GetFactorValuesCount() const
{
    long long count = 1;
    for (const CFactorVariableInfo& info : *this) {
        count *= info.ValuesCount;
        // Checked after every factor, so the product before each step is within int and the next
        // one cannot overflow long long. An empty domain gives 1.
        Require(count <= INT_MAX, "the factor over {} variables has more than {} values", Size(), INT_MAX);
    }
    return static_cast<int>(count);
}

// The result keeps the order and the counts of the first domain.
CFactorDomain GetIntersection(const CFactorDomain& first, const CFactorDomain& second)
{
    CFactorDomain intersection;
    for (const CFactorVariableInfo& info : first) {
        if (second.Find(info.Id) != NotFound) {
            intersection.Add(info);
        }
    }
    return intersection;
}

void GetFirstAssignment(const CFactorDomain& domain, CFactorAssignment& assignment)
{
    Require(assignment.IsEmpty(), "the assignment holds {} states already", assignment.Size());
    // The walk starts from state 0 everywhere, which is index 0 of the table, and relies on
    // SetSize to supply those zeros.
    assignment.SetSize(domain.Size());
}

void GetNextAssignment(const CFactorDomain& domain, CFactorAssignment& assignment)
{
    Require(assignment.Size() == domain.Size(), "an assignment of {} states meets a domain of {} variables",
        assignment.Size(), domain.Size());
    // Counts like an odometer whose first wheel is the fastest. For counts (2, 3) the states run
    // (0, 0), (1, 0), (0, 1), (1, 1), (0, 2), (1, 2) and then return to (0, 0). Nothing signals
    // that return, so the caller must count the steps.
    for (int position = 0; position < domain.Size(); ++position) {
        if (++assignment[position] < domain[position].ValuesCount) {
            return;
        }
        assignment[position] = 0;
    }
}

int GetIndexOfAssignment(const CFactorDomain& domain, const CFactorAssignment& assignment)
{
    Require(assignment.Size() == domain.Size(), "an assignment of {} states meets a domain of {} variables",
        assignment.Size(), domain.Size());
    int index = 0;
    // Runs from the slowest variable to the fastest, so each step scales what the slower ones
    // gave. For counts (2, 3, 2) and states (1, 2, 1) the index goes 1, then 1 * 3 + 2 = 5, then 5
    // * 2 + 1 = 11.
    for (int position = domain.Size() - 1; position >= 0; --position) {
        RequireIndex(assignment[position], domain[position].ValuesCount);
        index = index * domain[position].ValuesCount + assignment[position];
    }
    return index;
}

CFactor::CFactor(const CFactorDomain& domain, const CFloatVector& values) : domain(domain), values(values)
{
    Require(values.Size() == domain.GetFactorValuesCount(), "{} values do not fit a domain of {} assignments",
        values.Size(), domain.GetFactorValuesCount());
}

// The number of values serves as the variable's count, so an empty vector is refused by
// CFactorDomain::Add.
CFactor::CFactor(int id, const CFloatVector& values) : CFactor(CFactorDomain{{id, values.Size()}}, values) {}

double CFactor::GetValue(int index) const
{
    RequireIndex(index, values.Size());
    return values[index];
}

double CFactor::GetValue(const CFactorAssignment& assignment) const
{
    return values[GetIndexOfAssignment(domain, assignment)];
}

void CFactor::SetValue(const CFactorAssignment& assignment, double value)
{
    values.SetAt(GetIndexOfAssignment(domain, assignment), value);
}

void CFactor::MarginalizeOut(const CFactorDomain& variables)
{
    if (domain.IsEmpty() || variables.IsEmpty()) {
        return;
    }
    // Variables that the factor lacks are ignored, and the kept ones stay in their order. If none
    // is kept, ProjectOn resets the factor.
    CFactorDomain kept;
    for (const CFactorVariableInfo& info : domain) {
        if (variables.Find(info.Id) == NotFound) {
            kept.Add(info);
        }
    }
    ProjectOn(kept);
}

void CFactor::ProjectOn(const CFactorDomain& target)
{
    if (domain.IsEmpty()) {
        return;
    }
    if (target.IsEmpty()) {
        *this = CFactor();
        return;
    }
    // The values must come first, since ProjectedValues still reads the old domain. The target's
    // order becomes the new layout, so projecting can also reorder variables.
    values = ProjectedValues(*this, target);
    domain = target;
}

CFloatVector ProjectedValues(const CFactor& factor, const CFactorDomain& target)
{
    const CFactorDomain& domain = factor.GetDomain();
    // Variables absent from the target keep stride 0, so all their states add to the same sum.
    // Projecting A(2), B(3) on B gives strides (0, 1), and the values 1 to 6 become 3, 7 and 11.
    CFastArray<int, 4> targetStrides(domain.Size());
    int stride = 1;
    for (const CFactorVariableInfo& info : target) {
        const int position = domain.Find(info.Id);
        Require(position != NotFound, "the factor has no variable {} to project on", info.Id);
        Require(domain[position].ValuesCount == info.ValuesCount, "the variable {} has {} values, not {}", info.Id,
            domain[position].ValuesCount, info.ValuesCount);
        targetStrides[position] = stride;
        stride *= info.ValuesCount;
    }
    CFloatVector projection(target.GetFactorValuesCount());
    double* sums = projection.CopyOnWrite();
    CFactorWalk walk(domain, targetStrides);
    for (const double value : factor.GetValues()) {
        sums[walk.Index()] += value;
        walk.Next();
    }
    return projection;
}

void CFactor::ProjectOn(int id)
{
    if (domain.Size() == 1) {
        return;
    }
    const int position = domain.Find(id);
    Require(position != NotFound, "the factor has no variable {} to project on", id);
    // Passes a domain of its own, not a reference into the one that the projection replaces.
    ProjectOn(CFactorDomain{domain[position]});
}

void CFactor::Normalize()
{
    Require(!values.IsEmpty(), "a factor without values cannot be normalized");
    const double sum = GetSum(values);
    if (sum == 0) {
        // Dividing by a zero sum is avoided by giving every entry an equal share, 0.25 for four
        // values.
        values = CFloatVector(values.Size(), 1.0 / values.Size());
    } else {
        values /= sum;
    }
}

namespace {

// The first domain followed by the variables of the second that it lacks; positions[i] is where variable i of the
// second stands in it.
CFactorDomain unionOf(const CFactorDomain& first, const CFactorDomain& second, CFastArray<int, 4>& positions)
{
    // Starting from a copy keeps the first operand's positions valid in the union. For (A, B) and
    // (B, C) the union is (A, B, C) and positions becomes (1, 2).
    CFactorDomain domain = first;
    for (const CFactorVariableInfo& info : second) {
        int position = domain.Find(info.Id);
        if (position == NotFound) {
            position = domain.Size();
            domain.Add(info);
        }
        Require(domain[position].ValuesCount == info.ValuesCount,
            "the variable {} has {} values in one factor and {}"
            " in the other",
            info.Id, domain[position].ValuesCount, info.ValuesCount);
        positions.Add(position);
    }
    return domain;
}

// The strides in a union of the variables that stand at these positions of it, in their order; 0 for the others.
CFastArray<int, 4> stridesAt(const CFactorDomain& domain, const CFastArray<int, 4>& positions)
{
    CFastArray<int, 4> strides(domain.Size());
    int stride = 1;
    // The stride grows in the operand's order, not the union's. With B(3) and C(2) at positions 1
    // and 2 of (A, B, C), the strides are (0, 1, 3).
    for (int position : positions) {
        strides[position] = stride;
        stride *= domain[position].ValuesCount;
    }
    return strides;
}

// Walks the union of the operands' domains, keeping the index of each operand in step.
template<class Operation>
CFactor combine(const CFactor& first, const CFactor& second, Operation operation)
{
    // An operand without variables leaves the other as it is, so a product can be built up from a
    // default CFactor.
    if (first.IsEmpty()) {
        return second;
    }
    if (second.IsEmpty()) {
        return first;
    }
    CFastArray<int, 4> secondPositions;
    const CFactorDomain domain = unionOf(first.GetDomain(), second.GetDomain(), secondPositions);
    CFastArray<int, 4> firstStrides = GetStrides(first.GetDomain());
    // The variables added by the second operand come after the first's own, so extending its
    // strides with zeros is enough.
    firstStrides.SetSize(domain.Size());
    const CFastArray<int, 4> secondStrides = stridesAt(domain, secondPositions);

    CFloatVector result(domain.GetFactorValuesCount());
    double* values = result.CopyOnWrite();
    const double* firstValues = first.GetValues().GetPtr();
    const double* secondValues = second.GetValues().GetPtr();
    CFactorWalk firstWalk(domain, firstStrides);
    CFactorWalk secondWalk(domain, secondStrides);
    for (int index = 0; index < result.Size(); ++index) {
        values[index] = operation(firstValues[firstWalk.Index()], secondValues[secondWalk.Index()]);
        firstWalk.Next();
        secondWalk.Next();
    }
    return CFactor(domain, result);
}

} // namespace

void MultiplyInto(CFactor& target, const CFactor& factor)
{
    if (factor.IsEmpty()) {
        return;
    }
    const CFactorDomain& domain = target.GetDomain();
    // The domain cannot grow in place, so unlike operator* this needs a target that has variables
    // already.
    Require(!domain.IsEmpty(), "a factor without variables cannot take another in place");
    CFastArray<int, 4> strides(domain.Size());
    int stride = 1;
    for (const CFactorVariableInfo& info : factor.GetDomain()) {
        const int position = domain.Find(info.Id);
        Require(position != NotFound, "the factor has no variable {} to take in place", info.Id);
        Require(domain[position].ValuesCount == info.ValuesCount,
            "the variable {} has {} values in one factor and {} in the other", info.Id, domain[position].ValuesCount,
            info.ValuesCount);
        strides[position] = stride;
        stride *= info.ValuesCount;
    }
    const int size = target.GetValues().Size();
    double* values = target.GetValuesRW().CopyOnWrite();
    const double* factorValues = factor.GetValues().GetPtr();
    CFactorWalk walk(domain, strides);
    for (int index = 0; index < size; ++index) {
        values[index] = values[index] * factorValues[walk.Index()];
        walk.Next();
    }
}

CFactor operator+(const CFactor& first, const CFactor& second)
{
    return combine(first, second, std::plus());
}

CFactor operator*(const CFactor& first, const CFactor& second)
{
    // Swapping the operands gives the same products but may change the order of the variables, and
    // with it the layout.
    return combine(first, second, std::multiplies());
}

CFactor operator/(const CFactor& first, const CFactor& second)
{
    return combine(first, second, std::divides());
}

bool AreApproximatelyEqual(const CFactor& first, const CFactor& second, double epsilon)
{
    if (!(first.GetDomain() == second.GetDomain())) {
        return false;
    }
    const CFloatVector& firstValues = first.GetValues();
    const CFloatVector& secondValues = second.GetValues();
    Require(firstValues.Size() == secondValues.Size(), "factors over the same domain hold {} and {} values",
        firstValues.Size(), secondValues.Size());
    // Entries are matched by index, and a difference of exactly epsilon still counts as equal.
    for (int index = 0; index < firstValues.Size(); ++index) {
        if (std::abs(firstValues[index] - secondValues[index]) > epsilon) {
            return false;
        }
    }
    return true;
}

} // namespace Folion
