#pragma once

// What the statistical workloads share: varied inputs in both forms, and a model read from its XML text as a caller
// reads a model file.
#include "Workloads.h"

#include <Folion/Classification.h>
#include <Tessel/Xml.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace Benchmarks {

// Enough objects that no branch predictor learns them, the same for both sides.
struct CInputs {
    std::vector<std::vector<double>> Values;
    std::vector<Folion::CObjectFeatures> Features;

    explicit CInputs(int featuresCount, int count = 256, unsigned seed = 3)
    {
        Folion::CFeaturesSet set;
        for (int i = 0; i < featuresCount; ++i) {
            set.Add(FeatureName(i));
        }
        std::mt19937 generator(seed);
        std::normal_distribution<double> normal;
        for (int object = 0; object < count; ++object) {
            auto& values = Values.emplace_back(featuresCount);
            std::ranges::generate(values, [&] { return normal(generator); });
            Features.emplace_back(Bsl::New<Folion::CDoubleSimpleFeaturesValues>(values), set);
        }
    }

    // Every value made a float, for a peer that reads floats, so that both sides see the same numbers.
    void NarrowToFloats()
    {
        for (size_t object = 0; object < Values.size(); ++object) {
            std::ranges::transform(
                Values[object], Values[object].begin(), [](double value) { return double{static_cast<float>(value)}; });
            Features[object] = Folion::CObjectFeatures(
                Bsl::New<Folion::CDoubleSimpleFeaturesValues>(Values[object]), Features[object].GetFeaturesSet());
        }
    }

    static Bsl::CUnicodeString FeatureName(int index) { return Bsl::CUnicodeString(L"F" + std::to_wstring(index)); }
};

// Tab-separated, every digit kept.
inline std::string ValuesText(const std::vector<double>& values)
{
    std::string text;
    for (const double value : values) {
        text += Text(value, "&#9;");
    }
    return text;
}

inline std::string ParamsXml(const std::string& name, int featuresCount)
{
    std::string items;
    for (int i = 0; i < featuresCount; ++i) {
        items += Text("<Item CompactName=\"F", i, "\"/>");
    }
    return Text("<ClassifierParams Version=\"3\" Name=\"", name, "\"><FeaturesSet>", items,
        "</FeaturesSet><BasesNames><Item BaseName=\"Base\"/></BasesNames><TrainingParams/></ClassifierParams>");
}

// A model of an interface with an XML form, from its text, written to a file and read back as a caller reads it.
// A file of its own for each model read, since other programs and other threads may be reading theirs.
template<class Interface>
Bsl::CPtr<Interface> LoadFromXml(const std::string& xml)
{
    static std::atomic<int> filesCount = 0;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / Text("FolionBenchmarkModel.", getpid(), ".", filesCount++, ".xml");
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << xml;
    Tessel::CXmlDocument document;
    document.LoadFromFile(Bsl::CUnicodeString(path.wstring()));
    std::filesystem::remove(path);
    return Interface::Load(document.GetRootElement());
}

} // namespace Benchmarks
