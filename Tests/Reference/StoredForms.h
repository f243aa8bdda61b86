#pragma once

#include "ReferenceCases.h"

#include <Folion/Module/ClassifiersCollection.h>

namespace Testing {

// Runs the check on the case's model as loaded from XML, after an archive round trip and after an XML round trip.
inline void ForEachStoredForm(
    const CReferenceCase& referenceCase, const std::function<void(const Folion::CClassifiersCollection&)>& check)
{
    const CTempFolder folder;
    Folion::CClassifiersCollection imported;
    imported.AddClassifierFromXML(referenceCase.File(".xml"));
    imported.SaveToFile(folder / L"Case.clc");
    imported.StoreClassifiersToXML(folder.Path(), L"Case");

    Folion::CClassifiersCollection archived;
    ASSERT_TRUE(archived.LoadFromFile(folder / L"Case.clc"));
    Folion::CClassifiersCollection exported;
    exported.AddClassifierFromXML(folder / FromUtf8("Case." + referenceCase.Name + ".xml"));

    for (const auto& [form, collection] : {std::pair{"as loaded from XML", &imported},
             {"after an archive round trip", &archived}, {"after an XML round trip", &exported}}) {
        SCOPED_TRACE(form);
        check(*collection);
    }
}

} // namespace Testing
