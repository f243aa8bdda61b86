#include "ModelSupport.h"

namespace Testing {

namespace {

CPtr<IClassifier> referenceModel(const std::string& name)
{
    return ClassifierFromXml(ReadFile(OwnReferenceCase("statistical", name).File(".xml")));
}

// Loads what it can of the bytes, leaving the rest unread, and evaluates what was loaded on the object.
std::string loadAndEvaluate(const std::string& bytes, const CObjectFeatures& object)
{
    return ErrorOf([&] {
        CMemoryFile file(bytes);
        CArchive archive(file, CArchive::TDirection::Loading);
        CPtr<IClassifier> model;
        archive >> model;
        CClassificationTargets targets;
        model->GetTargets(targets);
        model->Classify(object);
        for (int target = 0; target < targets.Size(); ++target) {
            model->EstimateProbability(object, target);
        }
    });
}

} // namespace

// Every prefix of a model's archive, and the archive with any one byte changed, either loads into a model that answers
// or fails with an error of the module's own, never reading or writing outside what was stored.
TEST(DamagedArchives, FailCleanly)
{
    for (const char* name : {"AdaBoostTrees", "AdaBoostLinear", "ForestTenClasses", "TreeChar"}) {
        SCOPED_TRACE(name);
        const CPtr<IClassifier> model = referenceModel(name);
        const std::string bytes = ToBytes(model);
        const CReferenceCase referenceCase = OwnReferenceCase("statistical", name);
        const CFields firstRow = referenceCase.Rows()[1];
        const CObjectFeatures object =
            ReferenceFeatures(referenceCase.FirstComment(), model->GetParams().FeaturesSet, firstRow);
        ASSERT_EQ(loadAndEvaluate(bytes, object), "");

        const auto isClean = [](const std::string& error) {
            return error.empty() || error == BadArchive || error == "ERR_BAD_ARCHIVE_VERSION" || error == XmlError
                || error.starts_with("InternalError");
        };
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            const std::string error = loadAndEvaluate(bytes.substr(0, size), object);
            ASSERT_EQ(error, BadArchive) << "prefix " << size;
        }
        for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
            for (const int change : {0x01, 0xFF}) {
                std::string damaged = bytes;
                damaged[offset] = static_cast<char>(damaged[offset] ^ change);
                const std::string error = loadAndEvaluate(damaged, object);
                ASSERT_TRUE(isClean(error)) << error << " at " << offset;
            }
        }
    }
}

} // namespace Testing
