/*
 * Turns trained parameters into model objects while callers see only interfaces and the public
 * header, not the implementation classes included here. Parts are made before the wholes that take
 * them: a kernel before its SVM, leaves before branching nodes, distributions before a mixture or
 * a Bayesian classifier. Classifiers, regressors and their parts come back in a CPtr. The named
 * image models come back as plain pointers from new, which the caller has to take over, for
 * instance by handing them to an Add overload of CClassifiersCollection.
 */
#include "BayesianClassifier.h"
#include "BinaryLogisticRegression.h"
#include "ClustersBasedClassifier.h"
#include "Distributions/MixtureDistribution.h"
#include "Distributions/NaiveGaussianDistribution.h"
#include "Distributions/UniformDistribution.h"
#include "Dnn/LtxCNNBasedImageClassifierBody.h"
#include "KernelMachines/KernelFunctionsImpl.h"
#include "KernelMachines/SVMBinaryClassifier.h"
#include "Trees/GradientBoostBinaryClassifier.h"
#include "Trees/GradientBoostRegressor.h"
#include "Trees/RegressionTreeNodesImpl.h"
#include "TwoLevelClassifier.h"

#include <Folion/Module/ClassifiersCreator.h>

namespace Folion {

CPtr<IClassifier> CClassifiersCreator::CreateBinaryLogisticRegression(const CClassifierParams& params,
    const CClassificationTarget& positive, const CClassificationTarget& negative, double freeTerm,
    const CFloatVector& weights) const
{
    return New<CBinaryLogisticRegression>(params, positive, negative, freeTerm, weights);
}

CPtr<IClassifier> CClassifiersCreator::CreateSVMBinaryClassifier(const CClassifierParams& params,
    const CClassificationTarget& positive, const CClassificationTarget& negative, const IKernelFunction* kernel,
    const CFloatMatrix& supportVectors, const CFloatVector& weights, double rho) const
{
    // The sign of rho is turned, so 0.5 goes in as -0.5. In the usual SVM notation rho is
    // subtracted from the kernel sum, which makes its negative the term to add.
    return New<CSVMBinaryClassifier>(params, positive, negative, kernel, supportVectors, weights, -rho, 1.0, 0.0);
}

// The result serves as the kernel argument of CreateSVMBinaryClassifier. All the numbers are
// passed on whatever the type is, including those that the chosen kernel has no use for.
CPtr<IKernelFunction> CClassifiersCreator::CreateKernelFunctionLattixProxy(
    Lattix::CSvmKernel::TKernelType type, int degree, double gamma, double coef0) const
{
    return New<CKernelFunctionLattixProxy>(type, degree, gamma, coef0);
}

CPtr<IClassifier> CClassifiersCreator::CreateGradientBoostBinaryClassifier(const CClassifierParams& params,
    const CClassificationTarget& positive, const CClassificationTarget& negative, Lattix::IRegressionModel* model) const
{
    // The plain pointer is put into a CPtr here, so the classifier receives a holder of the model
    // and not the bare pointer.
    return New<CGradientBoostBinaryClassifier>(params, positive, negative, CPtr<Lattix::IRegressionModel>(model));
}

// A tree is built from the bottom up, because both children are arguments. A single split takes
// two calls of CreateRegressionTreeLeaf and then this one, and its result can in turn be a child
// of a higher node.
CPtr<IRegressionTreeNode> CClassifiersCreator::CreateRegressionTreeBranchingNode(
    int featureIndex, double threshold, TFeatureType type, IRegressionTreeNode* left, IRegressionTreeNode* right) const
{
    return New<CRegressionTreeBranchingNode>(featureIndex, threshold, type, left, right);
}

CPtr<IRegressionTreeNode> CClassifiersCreator::CreateRegressionTreeLeaf(double value) const
{
    return New<CRegressionTreeLeaf>(value);
}

// The distributions are made beforehand by the methods below, and different kinds can be mixed in
// one array because only their common interface is used.
CPtr<IClassifier> CClassifiersCreator::CreateBayesianClassifier(const CClassifierParams& params,
    const CClassificationTargets& targets, const CArray<CPtr<const IProbabilityDistribution>>& distributions) const
{
    return New<CBayesianClassifier>(params, targets, distributions);
}

CPtr<IProbabilityDistribution> CClassifiersCreator::CreateUniformDistribution(int dimension, double threshold) const
{
    return New<CUniformDistribution>(dimension, threshold);
}

CPtr<IProbabilityDistribution> CClassifiersCreator::CreateNaiveGaussianDistribution(
    const Lattix::CClusterCenter& center) const
{
    return New<CNaiveGaussianDistribution>(center);
}

// Pairs the two arrays by index: weights {0.3, 0.7} with distributions {a, b} give the components
// (0.3, a) and (0.7, b). The weights are passed on unscaled. The result is a distribution itself,
// so it can be a component of another mixture.
CPtr<IProbabilityDistribution> CClassifiersCreator::CreateMixtureDistribution(
    const CArray<double>& weights, const CArray<CPtr<const IProbabilityDistribution>>& distributions) const
{
    // The loop below counts by the weights but also indexes the distributions, so a shorter second
    // array would be read past its end. Two empty arrays pass and hand the mixture an empty list.
    Require(weights.Size() == distributions.Size(),
        {"ClassifiersCreator", 107, "a mixture of {} weights cannot have {} distributions"}, weights.Size(),
        distributions.Size());
    CArray<CMixtureDistribution::CComponent> components;
    // Makes the room once, so that the array need not be reallocated while it fills.
    components.Grow(weights.Size());
    for (int i = 0; i < weights.Size(); ++i) {
        components.Add(CMixtureDistribution::CComponent(weights[i], distributions[i]));
    }
    return New<CMixtureDistribution>(components);
}

CPtr<IClassifier> CClassifiersCreator::CreateClustersBasedClassifier(const CClassifierParams& params,
    const CArray<ClusterBasedClassifierParts::CDistanceToProbabilityReferencePoint>& confidenceTable,
    const CClassificationTarget& target, const CArray<ClusterBasedClassifierParts::CTrainedCluster>& clusters) const
{
    return New<CClustersBasedClassifier>(params, confidenceTable, target, clusters);
}

CPtr<IClassifier> CClassifiersCreator::CreateTwoLevelClassifier(const CClassifierParams& firstLevelParams,
    const CClassifierParams& secondLevelParams, const IClusterBasedClassifier* firstLevel,
    const CArray<CPtr<ITwoClassesClassifier>>& secondLevels, CQuality firstLevelExcellentQuality) const
{
    // The constructor takes a single set of parameters, so those of the two levels are first
    // combined by CreateParams.
    return New<CTwoLevelClassifier>(CTwoLevelClassifier::CreateParams(firstLevelParams, secondLevelParams), firstLevel,
        secondLevels, firstLevelExcellentQuality);
}

CPtr<IRegressor> CClassifiersCreator::CreateGradientBoostRegressor(
    const CClassifierParams& params, Lattix::IGradientBoostRegressionModel* model) const
{
    return New<CGradientBoostRegressor>(params, model);
}

CImageClassifier* CClassifiersCreator::CreateImageClassifier(const CUnicodeString& name,
    const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets,
    const IImagePreprocessor* preprocessor, IImageClassifierBody* body) const
{
    // Refusing before the object is created means that there is nothing to free when the check
    // fails.
    Require(body != nullptr, {"ClassifiersCreator", 141, "the image classifier \"{}\" has no body"}, name);
    return new CImageClassifier(name, basesNames, targets, preprocessor, body);
}

// The body is default-constructed and receives no network here. Its type is what
// CreateImageClassifier and CreateMultiTaskImageClassifier take as a body, while the
// CreateImageToImageClassifier overloads take none.
CPtr<IImageClassifierBody> CClassifiersCreator::CreateLtxBasedImageToImageClassifierBody() const
{
    return New<CLattixCNNBasedRleImageClassifierBody>();
}

// Differs from CreateImageClassifier in that targets is an array of target sets, not one set, and
// comes with the names of the tasks.
CMultiTaskImageClassifier* CClassifiersCreator::CreateMultiTaskImageClassifier(const CUnicodeString& name,
    const CArray<CUnicodeString>& basesNames, const CArray<CUnicodeString>& taskNames,
    const CArray<CClassificationTargets>& targets, const IImagePreprocessor* preprocessor,
    IImageClassifierBody* body) const
{
    Require(body != nullptr, {"ClassifiersCreator", 158, "the multi-task classifier \"{}\" has no body"}, name);
    return new CMultiTaskImageClassifier(name, basesNames, taskNames, targets, preprocessor, body);
}

// The overload for a model without a preprocessor. A literal nullptr as a fourth argument would
// not do instead, since it fits both of the pointer types below equally well and the call would be
// ambiguous.
CImageToImageClassifier* CClassifiersCreator::CreateImageToImageClassifier(
    const CUnicodeString& name, const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets) const
{
    return new CImageToImageClassifier(name, basesNames, targets);
}

CImageToImageClassifier* CClassifiersCreator::CreateImageToImageClassifier(const CUnicodeString& name,
    const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets,
    const IImagePreprocessor* preprocessor) const
{
    return new CImageToImageClassifier(name, basesNames, targets, preprocessor);
}

CImageToImageClassifier* CClassifiersCreator::CreateImageToImageClassifier(const CUnicodeString& name,
    const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets,
    const ISeveralLayersPreprocessor* preprocessor) const
{
    return new CImageToImageClassifier(name, basesNames, targets, preprocessor);
}

CObjectsOnImageLocator* CClassifiersCreator::CreateObjectsLocator(const CUnicodeString& name,
    const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets,
    const IImagePreprocessor* preprocessor) const
{
    // The constructor does not take the targets, so they are set in a second step. Until that has
    // succeeded the unique_ptr owns the locator and frees it if SetTargets throws; release then
    // passes it to the caller.
    auto locator = std::make_unique<CObjectsOnImageLocator>(name, basesNames, preprocessor);
    locator->SetTargets(targets);
    return locator.release();
}

// Exists so that code which chooses the overload by the type of its preprocessor compiles for
// locators as well; the combination is refused at run time. There is no return statement, so the
// body depends on ThrowInternalError never returning.
CObjectsOnImageLocator* CClassifiersCreator::CreateObjectsLocator(const CUnicodeString& name,
    const CArray<CUnicodeString>&, const CClassificationTargets&, const ISeveralLayersPreprocessor*) const
{
    ThrowInternalError(
        {"ClassifiersCreator", 200, "the locator \"{}\" cannot take a preprocessor of several layers"}, {name});
}

CSegLinksNetModel* CClassifiersCreator::CreateSegLinksNetModel(const CUnicodeString& name,
    const CArray<CUnicodeString>& basesNames, int scalesCount, int workResolution, const CArray<int>& scaleSizes) const
{
    // The number of scales and the array of their sizes go on as given, without being compared
    // here.
    return new CSegLinksNetModel(name, basesNames, scalesCount, workResolution, scaleSizes);
}

} // namespace Folion
