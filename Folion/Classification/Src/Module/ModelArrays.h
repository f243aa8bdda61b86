#pragma once

#include <Folion/Module/ClassifiersCollection.h>

// What a collection does with one of its arrays, written once for every kind of model. An array holds counted
// pointers or owns its models; a model keeps its name and bases in CClassifierParams or has accessors of its own.
namespace Folion {

template<class Model>
concept HasParams = requires(const Model& model)
{
    model.GetParams().Name;
};

template<class Model>
const CUnicodeString& NameOf(const Model& model)
{
    if constexpr (HasParams<Model>) {
        return model.GetParams().Name;
    } else {
        return model.GetName();
    }
}

template<class Model>
void SetNameOf(Model& model, const CUnicodeString& name)
{
    if constexpr (HasParams<Model>) {
        model.GetParamsRW().Name = name;
    } else {
        model.SetName(name);
    }
}

template<class Model>
const CArray<CUnicodeString>& BasesNamesOf(const Model& model)
{
    if constexpr (HasParams<Model>) {
        return model.GetParams().BasesNames;
    } else {
        return model.GetBasesNames();
    }
}

template<class Model>
void SetBasesNamesOf(Model& model, const CArray<CUnicodeString>& basesNames)
{
    if constexpr (HasParams<Model>) {
        model.GetParamsRW().BasesNames = basesNames;
    } else {
        model.SetBasesNames(basesNames);
    }
}

// The index of the first model of that name, or NotFound.
template<class Array>
int FindModel(const Array& models, const CUnicodeString& name)
{
    for (int index = 0; index < models.Size(); ++index) {
        if (EqualsNoCase(NameOf(*models[index]), name)) {
            return index;
        }
    }
    return NotFound;
}

template<class Array>
const auto* GetModel(const Array& models, const CUnicodeString& name)
{
    const int index = FindModel(models, name);
    Require(index != NotFound, {"ClassifiersCollection", 593, "no model is named \"{}\""}, name);
    return &*models[index];
}

template<class Array, class Model>
int FindPlaceFor(const Array& models, const Model* model)
{
    Require(model != nullptr, {"ClassifiersCollection", 640, "the model is null"});
    return FindModel(models, NameOf(*model));
}

template<class Model>
void AddModel(CArray<CPtr<Model>>& models, Model* model)
{
    CPtr<Model> reference = model;
    if (const int index = FindPlaceFor(models, model); index != NotFound) {
        models[index] = std::move(reference);
    } else {
        models.Add(std::move(reference));
    }
}

template<class Model>
void AddModel(CPointerArray<Model>& models, Model* model)
{
    const int index = FindPlaceFor(models, model);
    if (std::ranges::any_of(models, [model](const auto& owned) { return owned.get() == model; })) {
        return;
    }
    if (index != NotFound) {
        models.ReplaceAt(std::unique_ptr<Model>(model), index);
    } else {
        models.Add(model);
    }
}

// The target has room before the model leaves the source, so that no failure can lose it.
template<class Model>
void MoveModel(CArray<CPtr<Model>>& source, int index, CArray<CPtr<Model>>& target)
{
    target.Grow(target.Size() + 1);
    const CPtr<Model> model = source[index];
    source.DeleteAt(index);
    AddModel(target, model.Ptr());
}

template<class Model>
void MoveModel(CPointerArray<Model>& source, int index, CPointerArray<Model>& target)
{
    target.Grow(target.Size() + 1);
    AddModel(target, source.DetachAt(index).release());
}

} // namespace Folion
