#pragma once

#include <Lattix/FloatVector.h>

#include <span>
#include <string>

// The traditional models of the engine, made by registered name so that a model file can name the class of each.
namespace Lattix {

// A trained model. Its Serialize is its own archive form. Once made, a model may be used by any number of threads.
struct BSL_EXPORT IModel : virtual Bsl::IObject {};

// A model that predicts one value from a dense vector of features.
struct BSL_EXPORT IRegressionModel : IModel {
    virtual double Predict(std::span<const float> data) const = 0;
    double Predict(const CFloatVector& data) const { return Predict(std::span(data.begin(), data.end())); }
};

// A new model of the class registered under the name; null for a name that no class has.
BSL_EXPORT Bsl::CPtr<IModel> CreateModel(std::string_view name);
// The name under which the model's class is registered; empty for a null model and for a class without one.
BSL_EXPORT std::string GetModelName(const IModel* model);

using TCreateModelFunction = Bsl::CPtr<IModel> (*)();

// Keeps a class registered for as long as it lives. A name or a class registered twice is an internal error.
class BSL_EXPORT CModelRegistration {
public:
    CModelRegistration(const char* name, const std::type_info& type, TCreateModelFunction create);
    CModelRegistration(const CModelRegistration&) = delete;
    CModelRegistration& operator=(const CModelRegistration&) = delete;
    ~CModelRegistration();

private:
    const std::type_info& type;
};

// For a static object beside the class:
//     const auto registration = RegisterModel<CGradientBoostModel>("GradientBoostModel");
template<class T>
[[nodiscard]] CModelRegistration RegisterModel(const char* name)
{
    return CModelRegistration(name, typeid(T), []() -> Bsl::CPtr<IModel> { return Bsl::New<T>(); });
}

} // namespace Lattix
