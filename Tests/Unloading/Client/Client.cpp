// A library that links the module, as another module of the platform would. The test opens and closes it.

#include <Folion/Classification.h>

using namespace Folion;

// Saves the model of an XML file as a collection, takes it from the manager and asks it about an object of zeros.
extern "C" BSL_EXPORT int QualityOfZeros(const wchar_t* xmlPath, const wchar_t* collectionPath)
{
    CClassifiersCollection collection;
    collection.AddClassifierFromXML(xmlPath);
    collection.SaveToFile(collectionPath);

    const CUnicodeString& name = collection.GetClassifiers()[0]->GetParams().Name;
    const IClassifier* model = CClassifiersManager::GetObjectW()->GetClassifier(L"Models", name);
    const CFeaturesSet& set = model->GetParams().FeaturesSet;
    const CObjectFeatures zeros(New<CDoubleSimpleFeaturesValues>(CArray<double>(set.Size())), set);
    return model->EstimateProbability(zeros, 1).Units();
}
