#pragma once

#include "ModelSupport.h"

#include <Folion/Classification.h>

#include <cmath>

// A collection that holds a model of every kind, each made through the creator where the creator makes that kind,
// and the answers that tell the models apart.
namespace Testing {

// Every model reads these two features.
inline const CFeaturesSet AllKindsFeatures{L"X", L"Y"};

std::unique_ptr<CClassifiersCollection> MakeCollectionOfAllKinds();

// The quality of a logistic score, 1024 / (1 + e^-score) truncated.
inline CQuality LogisticQuality(double score)
{
    return CQuality(static_cast<int>(CQuality::Scale / (1 + std::exp(-score))));
}

// For each model of each kind, in the collection's order: its name and what it answers for a few inputs.
std::string AnswersOf(const CClassifiersCollection& collection);

} // namespace Testing
