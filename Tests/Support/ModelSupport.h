#pragma once

#include "ReferenceCases.h"

#include <Folion/Core/Classifier.h>
#include <Folion/Module/ClassifiersCollection.h>

#include <memory>

// Inline, so that it serves programs that link the module and programs that hold its objects alike.
namespace Folion {

inline void PrintTo(const CQuality& quality, std::ostream* stream)
{
    *stream << quality.Units();
}

} // namespace Folion

namespace Testing {

using namespace Folion;

template<FeatureValue T = double>
CObjectFeatures MakeFeatures(const CFeaturesSet& set, const std::vector<T>& values)
{
    return CObjectFeatures(New<CSimpleFeaturesValues<T>>(values), set);
}

// Saves a collection of the one model as the file, for a manager to read.
template<class Model>
void SaveCollectionOf(std::unique_ptr<Model> model, const CUnicodeString& path)
{
    CClassifiersCollection collection;
    collection.Add(model.release());
    collection.SaveToFile(path);
}

// Valid parameters, the same as CBytes::Params lays out.
inline CClassifierParams MakeParams(const CUnicodeString& name, const CFeaturesSet& features)
{
    CClassifierParams params;
    params.Name = name;
    params.FeaturesSet = features;
    params.BasesNames = {L"Base"};
    return params;
}

inline CPtr<IClassifier> ClassifierFromXml(const std::string& text)
{
    return IClassifier::Load(CXmlText(text).Root());
}

// The XML of a model or a record.
template<class Record>
std::string ToXml(const Record& record)
{
    const CXmlText xml;
    CXMLElement root = xml.Root();
    record.Store(root);
    return xml.Text();
}

// The object in the leading fields of a row of a statistical case, in the container that the case's comment names.
inline CObjectFeatures ReferenceFeatures(const std::string& comment, const CFeaturesSet& set, const CFields& row)
{
    std::vector<double> values(set.Size());
    std::transform(row.begin(), row.begin() + set.Size(), values.begin(), [](auto& text) { return std::stod(text); });
    if (comment.find("values=uchar") != std::string::npos) {
        return MakeFeatures(set, std::vector<unsigned char>(values.begin(), values.end()));
    }
    if (comment.find("values=char") != std::string::npos) {
        return MakeFeatures(set, std::vector<char>(values.begin(), values.end()));
    }
    return MakeFeatures(set, values);
}

// Holds the classifier against every row of a statistical case.
inline void ExpectReferenceAnswers(const IClassifier& classifier, const CReferenceCase& referenceCase)
{
    const std::string comment = referenceCase.FirstComment();
    const std::vector<CFields> rows = referenceCase.Rows();
    ASSERT_GT(rows.size(), 1u);
    CFeaturesSet set;
    std::for_each(rows[0].begin(), std::ranges::find(rows[0], "Class"), [&](auto& name) { set.Add(FromUtf8(name)); });
    CClassificationTargets targets;
    classifier.GetTargets(targets);

    for (const CFields& row : std::span(rows).subspan(1)) {
        ASSERT_EQ(std::ssize(row), set.Size() + 1 + targets.Size());
        const CObjectFeatures features = ReferenceFeatures(comment, set, row);
        CFields answers{std::to_string(classifier.Classify(features))};
        for (int target = 0; target < targets.Size(); ++target) {
            answers.push_back(std::to_string(classifier.EstimateProbability(features, target).Units()));
        }
        EXPECT_EQ(answers, CFields(row.begin() + set.Size(), row.end())) << "row " << &row - rows.data();
    }
}

} // namespace Testing
