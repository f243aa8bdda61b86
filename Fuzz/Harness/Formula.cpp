/*
 * Evaluates a formula made from the input bytes, then again with its variables in another order,
 * and finally after storing and reading it back. Both later values are compared with the first one
 * only if the first evaluation succeeded.
 */
#include "AnalyticalMapping.h"
#include "Harness.h"

#include <bit>
#include <cmath>

namespace Folion::Fuzzing {

namespace {

// Equal also when both are the same NaN.
bool isSameValue(double left, double right)
{
    // Comparing with == would call a NaN different from itself. Comparing bits also tells 0.0 from
    // -0.0.
    return std::bit_cast<std::uint64_t>(left) == std::bit_cast<std::uint64_t>(right);
}

std::string store(CAnalyticalFunction& function)
{
    CMemoryFile file;
    CArchive archive(file, CArchive::TDirection::Storing);
    function.Serialize(archive);
    archive.Close();
    return file.Bytes();
}

} // namespace

void FuzzFormula(CInputBytes bytes)
{
    const CUnicodeString formula = FromUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    CAnalyticalFunction function(formula);
    const CFeaturesSet set{L"a", L"b", L"x", L"y", L"v"};
    const double values[] = {2, -0.5, 0, 1e300, std::nan("")};
    double value = 0;
    bool isEvaluated = false;
    IgnoringFoundationErrors([&] {
        value = function.Evaluate(set, values);
        isEvaluated = true;
    });
    // Binding the variables anew, to a set in another order.
    const CFeaturesSet reversed{L"v", L"y", L"x", L"b", L"a"};
    // Each value moves with its name: v comes first here and still gets the NaN.
    const double reversedValues[] = {values[4], values[3], values[2], values[1], values[0]};
    IgnoringFoundationErrors([&] {
        // The second evaluation runs even when the first one failed, and only the comparison
        // depends on the flag.
        if (!isSameValue(function.Evaluate(reversed, reversedValues), value) && isEvaluated) {
            throw std::logic_error("the formula's value depends on the order of the features");
        }
    });

    // A formula that can be stored reads back as itself, and means the same.
    std::string stored;
    IgnoringFoundationErrors([&] { stored = store(function); });
    if (stored.empty()) {
        return;
    }
    CAnalyticalFunction reread;
    CMemoryFile file(stored);
    CArchive archive(file, CArchive::TDirection::Loading);
    // Not guarded: these bytes were just stored, so an error in reading them is a failure and
    // leaves the function.
    reread.Serialize(archive);
    if (reread.GetFormula() != formula) {
        throw std::logic_error("the formula reads back as another text");
    }
    if (isEvaluated && !isSameValue(reread.Evaluate(set, values), value)) {
        throw std::logic_error("the formula reads back with another value");
    }
}

} // namespace Folion::Fuzzing
