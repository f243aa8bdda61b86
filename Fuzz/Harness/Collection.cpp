#include "Harness.h"

#include <Folion/Statistical/RegressionTreeNode.h>

namespace Folion::Fuzzing {

namespace {

std::string store(const IObject& object)
{
    CMemoryFile file;
    CArchive archive(file, CArchive::TDirection::Storing);
    archive << CPtr<const IObject>(&object);
    archive.Close();
    return file.Bytes();
}

// What a container of values or a node of a regression tree answers; other objects are read and stored alone.
void use(const IObject& object)
{
    if (const auto* values = dynamic_cast<const IFeaturesValues*>(&object)) {
        IgnoringFoundationErrors([&] {
            values->ToFloatVector();
            values->ToSparseVector();
            values->Duplicate();
            values->GetSubset(CArray<int>{0, values->Size() - 1});
        });
    } else if (const auto* node = dynamic_cast<const IRegressionTreeNode*>(&object)) {
        CFeaturesSet set;
        for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}) {
            set.Add(name);
        }
        for (const CObjectFeatures& features : FittingFeatures(set)) {
            IgnoringFoundationErrors([&] { node->Predict(*features.GetFeaturesValues()); });
        }
    }
}

// Any one object of a registered class, in the form in which models hold their members: classes that no model
// holds are read only so.
void exerciseObject(CInputBytes bytes)
{
    CPtr<IObject> object;
    IgnoringFoundationErrors([&] {
        CMemoryFile file({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, L"input.obj");
        CArchive archive(file, CArchive::TDirection::Loading);
        archive >> object;
    });
    if (object == nullptr) {
        return;
    }
    use(*object);
    std::string stored;
    IgnoringFoundationErrors([&] { stored = store(*object); });
    if (stored.empty()) {
        return;
    }
    RequireReadsBack(stored, "object", [](CArchive& archive) {
        CPtr<IObject> reread;
        archive >> reread;
        return reread == nullptr ? std::string() : store(*reread);
    });
}

} // namespace

void FuzzCollection(CInputBytes bytes)
{
    CClassifiersCollection collection;
    bool isRead = false;
    IgnoringFoundationErrors([&] {
        CMemoryFile file({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, L"input.clc");
        CArchive archive(file, CArchive::TDirection::Loading);
        archive >> collection;
        isRead = true;
    });
    if (isRead) {
        ExerciseCollection(collection);
    } else {
        exerciseObject(bytes);
    }
}

} // namespace Folion::Fuzzing
