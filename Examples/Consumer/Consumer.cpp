// The shortest road from a trained model to an answer. The README shows the body of main.

#include <Folion/Classification.h>

#include <iostream>

using namespace Folion;

int main()
{
    // Once, in a training tool: put the models into a collection file.
    CClassifiersCollection collection;
    collection.AddClassifierFromXML(L"Dashes.xml");
    collection.SaveToFile(L"Folion.Patterns/Page.clc");

    // In the host, on any thread: ask for a model by name, and ask the model about an object.
    const IClassifier* model = CClassifiersManager::GetObjectW()->GetClassifier(L"Page", L"Dashes");
    CTempObjectFeatures object;
    object.AddFeatureValue(L"Width", 14);
    object.AddFeatureValue(L"Height", 3);
    const int dash = model->GetTargetIndexAssociatedWith(L"Dash");
    const CQuality quality = model->EstimateProbability(object.ToObjectFeatures(), dash);
    std::cout << "A dash: " << quality.Units() << " of 1024\n";
}
