/*
 * Brings a single model from an XML file into the collection, and writes the models of three kinds
 * out as one XML file each. The root element's name links the two directions: storing writes it,
 * and loading chooses the class to create by it. Both directions wrap the model's own work in a
 * context that names the file.
 */
#include "ModelArrays.h"
#include "ModelXml.h"

#include <Basalt/FileSystem.h>

namespace Folion {

const wchar_t* const CClassifiersCollection::IndependentObjectsClassifierRootName = L"IndependentObjectsClassifier";
const wchar_t* const CClassifiersCollection::PlateModelRootName = L"PlateModel";
const wchar_t* const CClassifiersCollection::RleImageClassifierRootName = L"RleImageClassifier";

namespace {

void addModelOfRoot(CClassifiersCollection& collection, const CXMLElement& root)
{
    CheckXml(!root.IsNull(), "there is no root element");
    const CUnicodeString rootName = root.GetName();
    if (rootName == CClassifiersCollection::IndependentObjectsClassifierRootName) {
        collection.Add(IClassifier::Load(root));
    } else if (rootName == CClassifiersCollection::PlateModelRootName) {
        // The local pointer owns the model until its load has succeeded, so an exception from Load
        // frees it and adds nothing to the collection.
        auto model = std::make_unique<CPlateModel>();
        model->Load(root);
        collection.Add(model.release());
    } else if (rootName == CClassifiersCollection::RleImageClassifierRootName) {
        auto model = std::make_unique<CImageClassifier>();
        model->Load(root);
        collection.Add(model.release());
    } else {
        CheckXml(false, "the root element {} is not that of a model", rootName);
    }
}

// A name comes from a model file, and must not decide where the export writes.
void requireFileNamePart(const CUnicodeString& name)
{
    const bool isPlain = std::ranges::none_of(name, [](wchar_t c) { return c == L'/' || c == L'\0'; });
    Require(isPlain, "the model name \"{}\" cannot be part of a file name", name);
}

template<class Model>
void storeModel(const Model& model, const wchar_t* rootName, const CUnicodeString& path)
{
    // The document is filled in memory first, so a model that fails to store leaves no
    // half-written file.
    Tessel::CXmlDocument document;
    CXMLElement root = SetRootElement(document, rootName);
    WithContext([&] { model.Store(root); }, "the file {}", path);
    document.SaveToFile(path);
}

} // namespace

void CClassifiersCollection::AddClassifierFromXML(const CUnicodeString& path)
{
    Require(FileSystem::AccessFile(path), {"ClassifiersCollection", 926, "the file {} cannot be read"}, path);
    Tessel::CXmlDocument document;
    document.LoadFromFile(path);
    WithContext([&] { addModelOfRoot(*this, document.GetRootElement()); }, "the file {}", path);
}

void CClassifiersCollection::StoreClassifiersToXML(const CUnicodeString& folder, const CUnicodeString& prefix) const
{
    Require(FileSystem::AccessDir(folder), {"ClassifiersCollection", 957, "there is no folder {}"}, folder);
    // Calls visit for every model of these three arrays, with the root name of its kind. The
    // collection's other arrays take no part in the XML export.
    const auto forEachModel = [this](auto visit) {
        const auto visitKind = [&](const auto& models, const wchar_t* rootName) {
            std::ranges::for_each(models, [&](const auto& model) { visit(*model, rootName); });
        };
        visitKind(classifiers, IndependentObjectsClassifierRootName);
        visitKind(plateModels, PlateModelRootName);
        visitKind(imageClassifiers, RleImageClassifierRootName);
    };
    // All names are checked in a pass of their own before the first file is written, so a refused
    // name does not leave an export half done.
    forEachModel([](const auto& model, const wchar_t*) { requireFileNamePart(NameOf(model)); });
    forEachModel([&](const auto& model, const wchar_t* rootName) {
        // The prefix "v2" and a model named "Digits" give the file "v2.Digits.xml" in the folder.
        storeModel(model, rootName, FileSystem::Merge(folder, prefix + L"." + NameOf(model) + L".xml"));
    });
}

} // namespace Folion
