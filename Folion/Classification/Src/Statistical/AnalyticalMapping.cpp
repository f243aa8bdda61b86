/*
 * Computes new features by evaluating formulas over the input features. CAnalyticalFunction keeps
 * its formula as text, and caches the parsed terms and the feature set to which their variables
 * are bound. CAnalyticalMapping runs its functions in order and labels each value with the formula
 * at the same index. What is stored is the formula text; the caches are rebuilt on demand after a
 * load.
 */
#include "AnalyticalMapping.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CAnalyticalMapping>(L"Folion.AnalyticalMapping");

constexpr int CurrentVersion = 0;

} // namespace

void CAnalyticalFunction::prepare(const CFeaturesSet& set) const
{
    // The cached terms outlive this call, so they must not come from a memory manager that the
    // caller has switched in.
    const CMemoryManagerSwitcher defaultMemory(nullptr);
    if (parsedTerms == nullptr) {
        auto terms = std::make_unique<CTerms>();
        ParseExpression(*terms, formula);
        // These pointers refer to terms owned by parsedTerms. Moving the unique_ptr below leaves
        // the terms where they are, so the pointers stay valid.
        variables.DeleteAll();
        for (const auto& term : *terms) {
            if (auto* variable = dynamic_cast<CVariable*>(term.get())) {
                variables.Add(variable);
            }
        }
        parsedTerms = std::move(terms);
        boundSet.reset();
    }
    if (boundSet == nullptr || !(*boundSet == set)) {
        // The binding is forgotten before it is renewed. If one variable fails to bind, the next
        // call binds them all again and does not rely on a half-finished state.
        boundSet.reset();
        for (CVariable* variable : variables) {
            variable->Bind(set);
        }
        // A copy of its own: the caller's names may come from a memory manager that goes sooner.
        boundSet = set.Duplicate();
    }
}

double CAnalyticalFunction::Evaluate(const CFeaturesSet& set, std::span<const double> values) const
{
    prepare(set);
    return EvaluateExpression(*parsedTerms, values);
}

void CAnalyticalFunction::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(formula);
    if (archive.IsLoading()) {
        // Dropping the terms is enough: the next evaluation finds none, parses the new formula,
        // refills the variables and discards the old binding.
        parsedTerms.reset();
    }
}

CObjectFeatures CAnalyticalMapping::Filter(const CObjectFeatures& features) const
{
    const std::span<const double> values = ValuesAs<double>(*features.GetFeaturesValues());
    const CFeaturesSet& set = features.GetFeaturesSet();
    // Variables are bound to positions in the set, so names and values must match one to one
    // before a position is used as an index.
    Require(std::ssize(values) == set.Size(), "{} values meet {} feature names", values.size(), set.Size());
    const auto result = New<CDoubleSimpleFeaturesValues>();
    result->SetSize(functions.Size());
    for (int i = 0; i < functions.Size(); ++i) {
        result->GetBuffer()[i] = functions[i]->Evaluate(set, values);
    }
    return CObjectFeatures(result, GetFilteredFeaturesSet(set));
}

CFeaturesSet CAnalyticalMapping::GetFilteredFeaturesSet(const CFeaturesSet&) const
{
    if (outputSet == nullptr) {
        const CMemoryManagerSwitcher defaultMemory(nullptr);
        auto names = std::make_unique<CFeaturesSet>();
        for (const auto& function : functions) {
            names->Add(function->GetFormula());
        }
        // The set is kept once it is complete, so an exception while the names are gathered leaves
        // no partial set behind.
        outputSet = std::move(names);
    }
    return *outputSet;
}

void CAnalyticalMapping::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(functions);
    if (archive.IsLoading()) {
        outputSet.reset();
    }
}

void CAnalyticalMapping::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    for (const auto& function : functions) {
        CXMLElement child = element.AppendChild(L"AnalyticalFunction");
        StoreVersion(child, CurrentVersion);
        child.SetAttribute(L"Formula", function->GetFormula());
    }
}

void CAnalyticalMapping::DoLoad(const CXMLElement& element)
{
    const auto requireCurrentVersion = [](const CXMLElement& owner) {
        const int version = RequireVersion(owner);
        CheckXml(
            version == CurrentVersion, "the version {} is not {} (at {})", version, CurrentVersion, owner.GetPath());
    };
    requireCurrentVersion(element);
    functions.DeleteAll();
    for (const CXMLElement& child : element.Children()) {
        // Each function carries a version of its own, and one that differs from the current
        // version fails the load just as the element's does.
        requireCurrentVersion(child);
        functions.Add(std::make_unique<CAnalyticalFunction>(RequireAttribute<CUnicodeString>(child, L"Formula")));
    }
    // Names cached from the former functions would otherwise be given to the values of the new
    // ones.
    outputSet.reset();
}

} // namespace Folion
