#pragma once

// The whole public interface of the classification module. Start with CClassifiersManager and IClassifier.
#include <Folion/Core/Classifier.h>
#include <Folion/Core/FloatMatrix.h>
#include <Folion/Core/FloatVectorExt.h>
#include <Folion/Core/MathEngineOwner.h>
#include <Folion/Core/Messages.h>
#include <Folion/Core/XmlSerializable.h>
#include <Folion/Features/FeaturesCalculator.h>
#include <Folion/GraphicalModels/PlateModel.h>
#include <Folion/ImageModels/ImageClassifier.h>
#include <Folion/ImageModels/ImageSourceBlobFiller.h>
#include <Folion/ImageModels/ImageToImageClassifier.h>
#include <Folion/ImageModels/MultiTaskImageClassifier.h>
#include <Folion/ImageModels/ObjectsOnMap.h>
#include <Folion/ImageModels/RleImageWithPadding.h>
#include <Folion/Module/ClassifiersManager.h>
#include <Folion/Statistical/ClusterBasedClassifier.h>
#include <Folion/Statistical/ClusterBasedClassifierParts.h>
#include <Folion/Statistical/KernelFunction.h>
#include <Folion/Statistical/ProbabilityDistribution.h>
#include <Folion/Statistical/RegressionTreeNode.h>
#include <Folion/Statistical/Regressor.h>
#include <Folion/Statistical/TwoClassesClassifier.h>
#include <Image/Services.h>
