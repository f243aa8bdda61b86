#pragma once

#include <Folion/Core/Classifier.h>
#include <Folion/GraphicalModels/PlateModel.h>
#include <Folion/ImageModels/ImageClassifier.h>
#include <Folion/ImageModels/ImageToImageClassifier.h>
#include <Folion/ImageModels/MultiTaskImageClassifier.h>
#include <Folion/ImageModels/ObjectsOnImageLocator.h>
#include <Folion/ImageModels/SegLinksNetModel.h>
#include <Folion/Statistical/Regressor.h>

namespace Folion {

// A store of trained models, one array per kind, that is kept in a ".clc" file. Names are compared without regard to
// case. The collection owns its models: a pointer to one is valid until that model is replaced, moved or removed.
// It holds no null model, and belongs to one thread like its models.
class BSL_EXPORT CClassifiersCollection {
public:
    // The root elements of XML model files.
    static const wchar_t* const IndependentObjectsClassifierRootName;
    static const wchar_t* const PlateModelRootName;
    static const wchar_t* const RleImageClassifierRootName;

    CClassifiersCollection();
    CClassifiersCollection(const CClassifiersCollection&) = delete;
    CClassifiersCollection& operator=(const CClassifiersCollection&) = delete;
    ~CClassifiersCollection();

    // For each kind: the getter by name, for which an unknown name is an internal error; Add, which takes the model
    // over and puts it in the place of one of the same kind and name, if there is one; and the array itself.

    const IClassifier* GetClassifier(const CUnicodeString& name) const;
    void Add(IClassifier* model);
    const CArray<CPtr<IClassifier>>& GetClassifiers() const { return classifiers; }
    CArray<CPtr<IClassifier>>& GetClassifiersRW() { return classifiers; }

    const CPlateModel* GetPlateModel(const CUnicodeString& name) const;
    void Add(CPlateModel* model);
    const CPointerArray<CPlateModel>& GetPlateModels() const { return plateModels; }
    CPointerArray<CPlateModel>& GetPlateModelsRW() { return plateModels; }

    const CImageClassifier* GetRleImageClassifier(const CUnicodeString& name) const;
    void Add(CImageClassifier* model);
    const CPointerArray<CImageClassifier>& GetRleImageClassifiers() const { return imageClassifiers; }
    CPointerArray<CImageClassifier>& GetRleImageClassifiersRW() { return imageClassifiers; }

    const CMultiTaskImageClassifier* GetMultiTaskImageClassifier(const CUnicodeString& name) const;
    void Add(CMultiTaskImageClassifier* model);
    const CPointerArray<CMultiTaskImageClassifier>& GetMultiTaskImageClassifiers() const
    {
        return multiTaskClassifiers;
    }
    CPointerArray<CMultiTaskImageClassifier>& GetMultiTaskImageClassifiersRW() { return multiTaskClassifiers; }

    const CImageToImageClassifier* GetImageToImageClassifier(const CUnicodeString& name) const;
    void Add(CImageToImageClassifier* model);
    const CPointerArray<CImageToImageClassifier>& GetImageToImageClassifiers() const { return imageToImageClassifiers; }
    CPointerArray<CImageToImageClassifier>& GetImageToImageClassifiersRW() { return imageToImageClassifiers; }

    const CObjectsOnImageLocator* GetObjectsOnImageLocator(const CUnicodeString& name) const;
    void Add(CObjectsOnImageLocator* model);
    const CPointerArray<CObjectsOnImageLocator>& GetObjectsLocators() const { return locators; }
    CPointerArray<CObjectsOnImageLocator>& GetObjectsLocatorsRW() { return locators; }

    const IRegressor* GetRegressor(const CUnicodeString& name) const;
    void Add(IRegressor* model);
    const CArray<CPtr<IRegressor>>& GetRegressors() const { return regressors; }
    CArray<CPtr<IRegressor>>& GetRegressorsRW() { return regressors; }

    const CSegLinksNetModel* GetSegLinksNetModel(const CUnicodeString& name) const;
    void Add(CSegLinksNetModel* model);
    const CPointerArray<CSegLinksNetModel>& GetSegLinksNetModels() const { return segLinksModels; }
    CPointerArray<CSegLinksNetModel>& GetSegLinksNetModelsRW() { return segLinksModels; }

    // These act on the first model of the name, searching the kinds in the order above, and give false when there is
    // none.
    bool HasClassifier(const CUnicodeString& name) const;
    bool MoveTo(const CUnicodeString& name, CClassifiersCollection& target);
    bool Remove(const CUnicodeString& name);
    // Removes another model that bears the new name.
    bool Rename(const CUnicodeString& oldName, const CUnicodeString& newName);
    // The output must be empty.
    bool GetBasesNames(const CUnicodeString& name, CArray<CUnicodeString>& basesNames) const;
    bool SetBasesNames(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames);

    // The network of the first model of the name that has one: a locator, an image classifier (whose body may have
    // none), an image-to-image classifier or a text-segment model, searched in this order. Null when there is none.
    const IFNCnnWrapperAccess* FindCnnWrapper(const CUnicodeString& name) const;

    void ExtractAllClassifiersNames(CArray<CUnicodeString>& names) const;
    // No two models bear exactly the same name, text-segment models aside, and every image-to-image classifier is
    // valid.
    bool IsValid() const;

    // Loading replaces the arrays that the stored version holds. After an error the collection is partly filled.
    void Serialize(CArchive& archive);
    // False when the file cannot be accessed. A damaged file raises a foundation error that names it.
    bool LoadFromFile(const CUnicodeString& path);
    // An older file is replaced only by a complete new one.
    void SaveToFile(const CUnicodeString& path) const;

    // Adds the one model of an XML file. After an error the collection is unchanged.
    void AddClassifierFromXML(const CUnicodeString& path);
    // Writes each classifier, plate model and image classifier to "<prefix>.<name>.xml" in an existing folder. A name
    // that would lead out of the folder is an internal error, raised before any file is written; a model without an
    // XML form (gradient boosting, an engine body) is one too, raised when its turn comes.
    void StoreClassifiersToXML(const CUnicodeString& folder, const CUnicodeString& prefix) const;

private:
    struct IClassifierWrapper;
    template<class Array>
    class CModelWrapper;

    CArray<CPtr<IClassifier>> classifiers;
    CPointerArray<CPlateModel> plateModels;
    CPointerArray<CImageClassifier> imageClassifiers;
    CPointerArray<CMultiTaskImageClassifier> multiTaskClassifiers;
    CPointerArray<CImageToImageClassifier> imageToImageClassifiers;
    CPointerArray<CObjectsOnImageLocator> locators;
    CArray<CPtr<IRegressor>> regressors;
    CPointerArray<CSegLinksNetModel> segLinksModels;

    template<class Visitor>
    static void forEachKind(Visitor visit);

    CPtr<IClassifierWrapper> findClassifierRW(const CUnicodeString& name);
    CPtr<const IClassifierWrapper> findClassifier(const CUnicodeString& name) const;
};

} // namespace Folion
