#pragma once

#include <Folion/Core/ClassificationTarget.h>
#include <Folion/Core/ClassifierParams.h>
#include <Folion/Core/ObjectFeatures.h>
#include <Folion/Objects/Quality.h>

namespace Folion {

// A trained model that sorts an object, given by its features, into one of its targets. It is counted: a collection
// keeps the classifiers it holds, and a CPtr keeps any other alive. A classifier belongs to one thread: even its const
// operations may fill caches. Features other than those of GetParams().FeaturesSet, and a target index out of range,
// are internal errors. A damaged record raises ERR_BAD_ARCHIVE or ERR_BAD_ARCHIVE_VERSION, a damaged element the
// module's XML error.
struct BSL_EXPORT IClassifier : virtual IObject {
    // The index of the best target.
    virtual int Classify(const CObjectFeatures& features) const = 0;
    // How well the object fits the target. By default the best quality for Classify's answer, else the worst.
    virtual CQuality EstimateProbability(const CObjectFeatures& features, int targetIndex) const;

    virtual const CClassifierParams& GetParams() const = 0;
    virtual CClassifierParams& GetParamsRW();
    // Fills an empty array with the targets in index order.
    virtual void GetTargets(CClassificationTargets& targets) const = 0;
    // The first target that accepts the id, or NotFound.
    int GetTargetIndexAssociatedWith(const CUnicodeString& id) const;

    void Serialize(CArchive& archive) override = 0;
    // Writes the class name, the parameters and the model onto the element.
    void Store(CXMLElement& element) const;
    // Creates the classifier that Store wrote. The defaults serve an element without parameters.
    static CPtr<IClassifier> Load(const CXMLElement& element, const CClassifierParams& defaults = {});

    // The model's own part of Store and Load.
    virtual void DoStore(CXMLElement& element) const = 0;
    virtual void DoLoad(const CXMLElement& element) = 0;
};

// A two-class model that has a raw prediction behind its qualities.
struct BSL_EXPORT IPredictionValueCalculator {
    virtual double CalcPredictionValue(const CObjectFeatures& features) const = 0;

    // The logistic function of the value's distance from the threshold, scaled by one factor below the threshold and
    // by another above it. Target 0 gets the complement. Both scales must be positive.
    static CQuality ConvertToQuality(double value, double threshold, double scaleBelow, double scaleAbove, int target);

protected:
    ~IPredictionValueCalculator() = default;
};

} // namespace Folion
