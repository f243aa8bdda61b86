// The text line model of the reference cases, unrolled to many fragments: soft evidence on each fragment's script and
// kind, then every marginal. Ten times the fragments may cost at most fifteen times the time and the memory.
#include "Memory.h"
#include "Workloads.h"

#include <Folion/Classification.h>
#include <Tessel/Xml.h>

#include <random>

namespace Benchmarks {
namespace {

using namespace Folion;

struct CTextLine {
    CPlateModel Stored;
    std::vector<CObjectFeatures> Fragments;

    CTextLine()
    {
        Tessel::CXmlDocument document;
        document.LoadFromFile(FOLION_SOURCE_DIR L"/Tests/Reference/graphical/TextLine.xml");
        Stored.Load(document.GetRootElement());
        // Features about where the reference cases put them, so that no fragment is certain of its states.
        std::mt19937 generator(11);
        std::normal_distribution<double> normal(0, 1.2);
        for (int fragment = 0; fragment < 256; ++fragment) {
            Fragments.emplace_back(New<CDoubleSimpleFeaturesValues>(
                                       std::vector<double>{normal(generator), normal(generator), normal(generator)}),
                Stored.GetParams().FeaturesSet);
        }
    }

    // The sum of every marginal's first state, which the optimizer may not drop.
    double Run(int count) const
    {
        CPlateModel model = Stored;
        model.SetPlateInstancesCount(count);
        for (int fragment = 0; fragment < count; ++fragment) {
            const CObjectFeatures& features = Fragments[static_cast<std::size_t>(fragment) % Fragments.size()];
            model.AddSoftEvidence(L"Script", features, fragment);
            model.AddSoftEvidence(L"Kind", features, fragment);
        }
        double sum = 0;
        const CPlateModelDomain& domain = model.GetDomain();
        for (int index = 0; index < domain.GetVariablesCount(); ++index) {
            const CUnicodeString& name = domain.GetVariableInfo(index).GetName();
            for (int fragment = 0; fragment < (domain.IsPlateVariable(index) ? count : 1); ++fragment) {
                sum += model.GetMarginalDistribution(name, fragment)[0];
            }
        }
        return sum;
    }

    struct CFigures {
        double Seconds = 0;
        std::int64_t PeakBytes = 0;
    };

    // The least time of three runs, and the heap that one run needs at its peak.
    CFigures Measure(int count) const
    {
        CFigures figures;
        {
            const CHeapCounting counting;
            Keep(Run(count));
            figures.PeakBytes = counting.Use().PeakBytes;
        }
        figures.Seconds = LeastSeconds(3, [&] { Keep(Run(count)); });
        return figures;
    }
};

std::vector<CGrowth> measureTextLine()
{
    const CTextLine line;
    const CTextLine::CFigures small = line.Measure(1000);
    const CTextLine::CFigures large = line.Measure(10000);
    return {{"TextLine time", "10,000 fragments over 1,000: unroll, soft evidence on each, all marginals",
                Formatted("%.1f ms", large.Seconds * 1e3), Formatted("%.1f ms", small.Seconds * 1e3),
                large.Seconds / small.Seconds, 15},
        {"TextLine memory", "the same, the heap at its peak",
            Formatted("%.2f MB", static_cast<double>(large.PeakBytes) / 1e6),
            Formatted("%.2f MB", static_cast<double>(small.PeakBytes) / 1e6),
            static_cast<double>(large.PeakBytes) / static_cast<double>(small.PeakBytes), 15}};
}

CWorkload textLineWorkload()
{
    CWorkload workload{"TextLine", "the text line model unrolled", 0, {}, {}, {}};
    workload.Growth = measureTextLine;
    return workload;
}

const CRegistration textLine(textLineWorkload());

} // namespace
} // namespace Benchmarks
