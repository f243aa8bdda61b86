#pragma once

#include <Folion/Core/FeaturesValues.h>
#include <Lattix/ModelRegistry.h>

// What the two gradient-boosting models share: how they keep an engine's model in an archive, and how they feed it.
namespace Folion {

// The model's registered name, empty for none, then the model's own record. Reading a name that makes no Model is an
// internal error.
template<class Model>
void SerializeModelRecord(CArchive& archive, CPtr<Model>& model)
{
    CUnicodeString name;
    if (archive.IsStoring()) {
        name = FromUtf8(Lattix::GetModelName(model.Ptr()));
        Require(model == nullptr || !name.IsEmpty(), "the model class {} has no name", TypeName(typeid(*model)));
    }
    archive.Serialize(name);
    if (archive.IsLoading()) {
        model = nullptr;
        if (name.IsEmpty()) {
            return;
        }
        model = CheckCast<Model>(Lattix::CreateModel(ToUtf8(name)));
    }
    if (model != nullptr) {
        archive.SerializeNested(*model, name);
    }
}

// The model's prediction for the values as floats. Up to this many values need no allocation.
inline constexpr int InlineFloatValues = 512;

inline double PredictFromValues(const Lattix::IRegressionModel& model, const IFeaturesValues& values)
{
    return VisitValues(values, [&](auto typed) {
        CFastArray<float, InlineFloatValues> floats;
        floats.SetSize(static_cast<int>(typed.size()));
        std::ranges::transform(typed, floats.begin(), [](auto value) { return static_cast<float>(value); });
        return model.Predict(std::span<const float>(floats.begin(), floats.end()));
    });
}

} // namespace Folion
