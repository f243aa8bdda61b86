#pragma once

#include <Folion/Core/Classifier.h>
#include <Folion/Core/FloatMatrix.h>
#include <Folion/ImageModels/ImageClassifier.h>
#include <Folion/ImageModels/ImageToImageClassifier.h>
#include <Folion/ImageModels/MultiTaskImageClassifier.h>
#include <Folion/ImageModels/ObjectsOnImageLocator.h>
#include <Folion/ImageModels/SegLinksNetModel.h>
#include <Folion/Statistical/ClusterBasedClassifier.h>
#include <Folion/Statistical/ClusterBasedClassifierParts.h>
#include <Folion/Statistical/KernelFunction.h>
#include <Folion/Statistical/ProbabilityDistribution.h>
#include <Folion/Statistical/RegressionTreeNode.h>
#include <Folion/Statistical/Regressor.h>
#include <Folion/Statistical/TwoClassesClassifier.h>
#include <Lattix/ClusterCentre.h>
#include <Lattix/GradientBoostModel.h>

namespace Folion {

// Turns trained parameters into models, for the tools that train them outside the module; they then add the models
// to a CClassifiersCollection and store it. The creator keeps nothing, so any thread may use one. A counted result
// carries one reference for the caller; an image model is the caller's to delete or to hand to a collection. Each
// model checks its own values as it is built, and values that it refuses are internal errors.
class BSL_EXPORT CClassifiersCreator {
public:
    CPtr<IClassifier> CreateBinaryLogisticRegression(const CClassifierParams& params,
        const CClassificationTarget& positive, const CClassificationTarget& negative, double freeTerm,
        const CFloatVector& weights) const;
    // The model keeps -rho, the scale 1 and the shift 0.
    CPtr<IClassifier> CreateSVMBinaryClassifier(const CClassifierParams& params, const CClassificationTarget& positive,
        const CClassificationTarget& negative, const IKernelFunction* kernel, const CFloatMatrix& supportVectors,
        const CFloatVector& weights, double rho) const;
    CPtr<IKernelFunction> CreateKernelFunctionLattixProxy(
        Lattix::CSvmKernel::TKernelType type, int degree, double gamma, double coef0) const;
    CPtr<IClassifier> CreateGradientBoostBinaryClassifier(const CClassifierParams& params,
        const CClassificationTarget& positive, const CClassificationTarget& negative,
        Lattix::IRegressionModel* model) const;
    CPtr<IRegressionTreeNode> CreateRegressionTreeBranchingNode(int featureIndex, double threshold, TFeatureType type,
        IRegressionTreeNode* left, IRegressionTreeNode* right) const;
    CPtr<IRegressionTreeNode> CreateRegressionTreeLeaf(double value) const;

    // One distribution per target, each of the weight 1.
    CPtr<IClassifier> CreateBayesianClassifier(const CClassifierParams& params, const CClassificationTargets& targets,
        const CArray<CPtr<const IProbabilityDistribution>>& distributions) const;
    CPtr<IProbabilityDistribution> CreateUniformDistribution(int dimension, double threshold) const;
    CPtr<IProbabilityDistribution> CreateNaiveGaussianDistribution(const Lattix::CClusterCenter& center) const;
    // The arrays must be of one size, and every weight above 0.
    CPtr<IProbabilityDistribution> CreateMixtureDistribution(
        const CArray<double>& weights, const CArray<CPtr<const IProbabilityDistribution>>& distributions) const;

    CPtr<IClassifier> CreateClustersBasedClassifier(const CClassifierParams& params,
        const CArray<ClusterBasedClassifierParts::CDistanceToProbabilityReferencePoint>& confidenceTable,
        const CClassificationTarget& target,
        const CArray<ClusterBasedClassifierParts::CTrainedCluster>& clusters) const;
    // The model's parameters are the second level's, with the first level's bases added; the first level's features
    // must be among the second level's.
    CPtr<IClassifier> CreateTwoLevelClassifier(const CClassifierParams& firstLevelParams,
        const CClassifierParams& secondLevelParams, const IClusterBasedClassifier* firstLevel,
        const CArray<CPtr<ITwoClassesClassifier>>& secondLevels, CQuality firstLevelExcellentQuality) const;
    // The parameters need a feature and a base.
    CPtr<IRegressor> CreateGradientBoostRegressor(
        const CClassifierParams& params, Lattix::IGradientBoostRegressionModel* model) const;

    // The body must not be null.
    CImageClassifier* CreateImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        const CClassificationTargets& targets, const IImagePreprocessor* preprocessor,
        IImageClassifierBody* body) const;
    // A body on a network of the math library, with an empty network and no fillers.
    CPtr<IImageClassifierBody> CreateLtxBasedImageToImageClassifierBody() const;
    // One task per name, with the targets of the same index. The body must not be null.
    CMultiTaskImageClassifier* CreateMultiTaskImageClassifier(const CUnicodeString& name,
        const CArray<CUnicodeString>& basesNames, const CArray<CUnicodeString>& taskNames,
        const CArray<CClassificationTargets>& targets, const IImagePreprocessor* preprocessor,
        IImageClassifierBody* body) const;
    // Without a preprocessor, with one for a single layer, or with one for several layers.
    CImageToImageClassifier* CreateImageToImageClassifier(const CUnicodeString& name,
        const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets) const;
    CImageToImageClassifier* CreateImageToImageClassifier(const CUnicodeString& name,
        const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets,
        const IImagePreprocessor* preprocessor) const;
    CImageToImageClassifier* CreateImageToImageClassifier(const CUnicodeString& name,
        const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets,
        const ISeveralLayersPreprocessor* preprocessor) const;
    CObjectsOnImageLocator* CreateObjectsLocator(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        const CClassificationTargets& targets, const IImagePreprocessor* preprocessor) const;
    // A locator cannot work with several layers: always an internal error.
    CObjectsOnImageLocator* CreateObjectsLocator(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        const CClassificationTargets& targets, const ISeveralLayersPreprocessor* preprocessor) const;
    CSegLinksNetModel* CreateSegLinksNetModel(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        int scalesCount, int workResolution, const CArray<int>& scaleSizes) const;
};

} // namespace Folion
