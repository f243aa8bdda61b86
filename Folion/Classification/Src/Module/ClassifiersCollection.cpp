/*
 * Keeps models in one array per kind and finds them by name. The typed getters and Add overloads
 * each work on their own array, while the operations that take a name of any kind go through
 * findClassifierRW, which walks the arrays by forEachKind and returns a short-lived wrapper around
 * the array and index of the first match. The order of that walk therefore decides which model is
 * meant when two kinds share a name.
 */
#include "ModelArrays.h"

namespace Folion {

// Calls the visitor with a pointer to each array member, in the order in which names are searched.
template<class Visitor>
void CClassifiersCollection::forEachKind(Visitor visit)
{
    // These are pointers to members, not references, so a wrapper can also pick the same array in
    // another collection. An array left out here would be invisible to renaming, moving, removal,
    // listing and the validity check.
    visit(&CClassifiersCollection::classifiers);
    visit(&CClassifiersCollection::plateModels);
    visit(&CClassifiersCollection::imageClassifiers);
    visit(&CClassifiersCollection::multiTaskClassifiers);
    visit(&CClassifiersCollection::imageToImageClassifiers);
    visit(&CClassifiersCollection::locators);
    visit(&CClassifiersCollection::regressors);
    // Because this array comes last, a text-segment model that shares its name with a model of
    // another kind is hidden behind it in the searches over all kinds.
    visit(&CClassifiersCollection::segLinksModels);
}

// One stored model of any kind. It is valid only until its array changes.
struct CClassifiersCollection::IClassifierWrapper : virtual IObject {
    virtual void MoveTo(CClassifiersCollection& target) = 0;
    virtual void Rename(const CUnicodeString& name) = 0;
    virtual void Remove() = 0;
    virtual const CArray<CUnicodeString>& GetBasesNames() const = 0;
    virtual void SetBasesNames(const CArray<CUnicodeString>& basesNames) = 0;
};

// Implements the operations once for all array types. It owns nothing and does not recheck its
// index: after Remove, the index means the following model or lies past the end, so a wrapper is
// good for one such change and must be looked up again afterwards.
template<class Array>
class CClassifiersCollection::CModelWrapper : public IClassifierWrapper {
public:
    CModelWrapper(CClassifiersCollection& owner, Array CClassifiersCollection::*kind, int index) :
        models(owner.*kind), kind(kind), index(index)
    {}

    // The stored member pointer selects the array of the same kind in the target.
    void MoveTo(CClassifiersCollection& target) override { MoveModel(models, index, target.*kind); }
    void Rename(const CUnicodeString& name) override { SetNameOf(*models[index], name); }
    void Remove() override { models.DeleteAt(index); }
    const CArray<CUnicodeString>& GetBasesNames() const override { return BasesNamesOf(*models[index]); }
    void SetBasesNames(const CArray<CUnicodeString>& names) override { SetBasesNamesOf(*models[index], names); }

private:
    Array& models;
    Array CClassifiersCollection::*kind;
    int index;
};

CClassifiersCollection::CClassifiersCollection() = default;
CClassifiersCollection::~CClassifiersCollection() = default;

// Searches this one array only, so a model of another kind with the same name is not considered.
// The other typed getters do the same.
const IClassifier* CClassifiersCollection::GetClassifier(const CUnicodeString& name) const
{
    return GetModel(classifiers, name);
}

// The static type of the pointer chooses the overload and with it the array in which the model is
// kept.
void CClassifiersCollection::Add(IClassifier* model)
{
    AddModel(classifiers, model);
}

const CPlateModel* CClassifiersCollection::GetPlateModel(const CUnicodeString& name) const
{
    return GetModel(plateModels, name);
}

void CClassifiersCollection::Add(CPlateModel* model)
{
    AddModel(plateModels, model);
}

const CImageClassifier* CClassifiersCollection::GetRleImageClassifier(const CUnicodeString& name) const
{
    return GetModel(imageClassifiers, name);
}

void CClassifiersCollection::Add(CImageClassifier* model)
{
    AddModel(imageClassifiers, model);
}

const CMultiTaskImageClassifier* CClassifiersCollection::GetMultiTaskImageClassifier(const CUnicodeString& name) const
{
    return GetModel(multiTaskClassifiers, name);
}

void CClassifiersCollection::Add(CMultiTaskImageClassifier* model)
{
    AddModel(multiTaskClassifiers, model);
}

const CImageToImageClassifier* CClassifiersCollection::GetImageToImageClassifier(const CUnicodeString& name) const
{
    return GetModel(imageToImageClassifiers, name);
}

void CClassifiersCollection::Add(CImageToImageClassifier* model)
{
    AddModel(imageToImageClassifiers, model);
}

const CObjectsOnImageLocator* CClassifiersCollection::GetObjectsOnImageLocator(const CUnicodeString& name) const
{
    return GetModel(locators, name);
}

void CClassifiersCollection::Add(CObjectsOnImageLocator* model)
{
    AddModel(locators, model);
}

// Reaches a text-segment model directly, even where findClassifierRW would return a model of
// another kind with the same name.
const CSegLinksNetModel* CClassifiersCollection::GetSegLinksNetModel(const CUnicodeString& name) const
{
    return GetModel(segLinksModels, name);
}

void CClassifiersCollection::Add(CSegLinksNetModel* model)
{
    AddModel(segLinksModels, model);
}

const IRegressor* CClassifiersCollection::GetRegressor(const CUnicodeString& name) const
{
    return GetModel(regressors, name);
}

void CClassifiersCollection::Add(IRegressor* model)
{
    AddModel(regressors, model);
}

// Returns null if no array has the name.
CPtr<CClassifiersCollection::IClassifierWrapper> CClassifiersCollection::findClassifierRW(const CUnicodeString& name)
{
    CPtr<IClassifierWrapper> found;
    forEachKind([&]<class Array>(Array CClassifiersCollection::*kind) {
        // The walk cannot be stopped early, so once something is found the later arrays are given
        // NotFound without a search. A name held by both a locator and a text-segment model thus
        // yields the locator.
        if (const int index = found == nullptr ? FindModel(this->*kind, name) : NotFound; index != NotFound) {
            found = New<CModelWrapper<Array>>(*this, kind, index);
        }
    });
    return found;
}

CPtr<const CClassifiersCollection::IClassifierWrapper> CClassifiersCollection::findClassifier(
    const CUnicodeString& name) const
{
    // The cast does not open the collection to changes: the caller gets a pointer to a const
    // wrapper, on which only GetBasesNames can be called.
    return const_cast<CClassifiersCollection*>(this)->findClassifierRW(name);
}

bool CClassifiersCollection::HasClassifier(const CUnicodeString& name) const
{
    return findClassifier(name) != nullptr;
}

bool CClassifiersCollection::MoveTo(const CUnicodeString& name, CClassifiersCollection& target)
{
    const CPtr<IClassifierWrapper> model = findClassifierRW(name);
    if (model != nullptr) {
        model->MoveTo(target);
    }
    return model != nullptr;
}

// Takes away at most one model per call. If a text-segment model shares the name with another
// kind, it is still there after the first call.
bool CClassifiersCollection::Remove(const CUnicodeString& name)
{
    const CPtr<IClassifierWrapper> model = findClassifierRW(name);
    if (model != nullptr) {
        model->Remove();
    }
    return model != nullptr;
}

bool CClassifiersCollection::Rename(const CUnicodeString& oldName, const CUnicodeString& newName)
{
    // Checked before anything is removed, so that an unknown old name does not cost the collection
    // the model that holds the new one.
    if (!HasClassifier(oldName)) {
        return false;
    }
    // The argument may be the very name of the model that goes.
    const CUnicodeString name = newName;
    // When the names differ only in case, such as "Lines" and "lines", nothing is removed, so the
    // model cannot delete itself on the way to its new name.
    if (!EqualsNoCase(oldName, name)) {
        Remove(name);
    }
    // The search is made after the removal because that may shift indexes: a model at index 3
    // moves to 2 when index 1 of the same array goes.
    findClassifierRW(oldName)->Rename(name);
    return true;
}

bool CClassifiersCollection::GetBasesNames(const CUnicodeString& name, CArray<CUnicodeString>& basesNames) const
{
    // Since the array starts empty and is left alone when the model is missing, only the returned
    // value tells a missing model from one without bases.
    Require(basesNames.IsEmpty(), {"ClassifiersCollection", 730, "the output array is not empty"});
    const CPtr<const IClassifierWrapper> model = findClassifier(name);
    if (model != nullptr) {
        basesNames = model->GetBasesNames();
    }
    return model != nullptr;
}

bool CClassifiersCollection::SetBasesNames(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames)
{
    const CPtr<IClassifierWrapper> model = findClassifierRW(name);
    if (model != nullptr) {
        model->SetBasesNames(basesNames);
    }
    return model != nullptr;
}

// The names come out kind by kind in the order of forEachKind, and a name can occur twice because
// text-segment models may repeat others.
void CClassifiersCollection::ExtractAllClassifiersNames(CArray<CUnicodeString>& names) const
{
    names.DeleteAll();
    forEachKind([&](auto kind) {
        for (const auto& model : this->*kind) {
            names.Add(NameOf(*model));
        }
    });
}

// Has its own search order, with locators first, and covers only the four kinds listed here. The
// first array that knows the name settles the result.
const IFNCnnWrapperAccess* CClassifiersCollection::FindCnnWrapper(const CUnicodeString& name) const
{
    if (const int index = FindModel(locators, name); index != NotFound) {
        return locators[index];
    }
    if (const int index = FindModel(imageClassifiers, name); index != NotFound) {
        // The body may be of a type that has no such access. The cast then gives null, and the
        // arrays below are not tried.
        return dynamic_cast<const IFNCnnWrapperAccess*>(imageClassifiers[index]->GetBody());
    }
    if (const int index = FindModel(imageToImageClassifiers, name); index != NotFound) {
        return imageToImageClassifiers[index];
    }
    if (const int index = FindModel(segLinksModels, name); index != NotFound) {
        return segLinksModels[index];
    }
    return nullptr;
}

// Text-segment models take no part: their names may repeat others.
bool CClassifiersCollection::IsValid() const
{
    CArray<CUnicodeString> names;
    forEachKind([&]<class Array>(Array CClassifiersCollection::*kind) {
        // The array type tells the kind at compile time, which leaves the text-segment models out
        // of the list.
        if constexpr (!std::is_same_v<Array, CPointerArray<CSegLinksNetModel>>) {
            for (const auto& model : this->*kind) {
                names.Add(NameOf(*model));
            }
        }
    });
    // Sorting brings equal names together, so comparing neighbours is enough: "b", "a", "b"
    // becomes "a", "b", "b".
    std::sort(names.begin(), names.end());
    return std::ranges::adjacent_find(names) == names.end()
        && std::ranges::all_of(imageToImageClassifiers, [](const auto& model) { return model->IsValid(); });
}

} // namespace Folion
