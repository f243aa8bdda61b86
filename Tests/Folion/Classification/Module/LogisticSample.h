/*
 * Loads one reference model and gives it any name, so that tests can fill collections and
 * collection files with a classifier whose answers are known.
 */
#pragma once

#include "ModelSupport.h"

#include <Folion/Classification.h>

namespace Testing {

inline CReferenceCase LogisticCase()
{
    return OwnReferenceCase("statistical", "LogisticDouble");
}

// The model of the case under another name.
inline CPtr<IClassifier> MakeLogistic(const CUnicodeString& name)
{
    CPtr<IClassifier> model = ClassifierFromXml(ReadFile(LogisticCase().File(".xml")));
    model->GetParamsRW().Name = name;
    return model;
}

inline void SaveLogistic(const CUnicodeString& path, const CUnicodeString& name)
{
    CClassifiersCollection collection;
    collection.Add(MakeLogistic(name));
    collection.SaveToFile(path);
}

inline std::string NamesOf(const CClassifiersCollection& collection)
{
    // The array starts with an entry, so an extraction that appended instead of replacing would
    // put "stale" in the text.
    CArray<CUnicodeString> names{L"stale"};
    collection.ExtractAllClassifiersNames(names);
    std::string text;
    for (const CUnicodeString& name : names) {
        text += (text.empty() ? "" : " ") + ToUtf8(name);
    }
    return text;
}

} // namespace Testing
