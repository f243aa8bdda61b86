/*
 * Looks up each reference case's classifier by the case's name and compares its answers with the
 * recorded ones, once for every stored form.
 */
#include "ModelSupport.h"
#include "StoredForms.h"

namespace Testing {

using Statistical = testing::TestWithParam<CReferenceCase>;

TEST_P(Statistical, GivesTheReferenceAnswers)
{
    ForEachStoredForm(GetParam(), [](const CClassifiersCollection& collection) {
        ExpectReferenceAnswers(*collection.GetClassifier(FromUtf8(GetParam().Name)), GetParam());
    });
}

INSTANTIATE_TEST_SUITE_P(, Statistical, testing::ValuesIn(FindReferenceCases("statistical")), CaseName);

} // namespace Testing
