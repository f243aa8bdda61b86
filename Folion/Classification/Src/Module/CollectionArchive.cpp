/*
 * Moves a whole CClassifiersCollection to and from its versioned archive form. Serialize is one
 * routine for both directions: the version it obtains decides which arrays take part, and two
 * helpers consume records that older archives hold. LoadFromFile and SaveToFile wrap it for a file
 * path.
 */
#include "Cnn/ConvolutionalNeuralNetwork.h"
#include "ModelArrays.h"

#include <Basalt/FileSystem.h>

namespace Folion {

namespace {

constexpr int CurrentVersion = 12;

void skipOldIntegers(CArchive& archive)
{
    archive.Read<CPointerArray<int>>();
}

// The image classifiers of versions 3 and 4, in the old record, go to the end of the array.
void readOldImageClassifiers(CArchive& archive, CPointerArray<CImageClassifier>& imageClassifiers)
{
    CPointerArray<CImageClassifier> oldClassifiers;
    ReadPointerArrayEntries(archive, oldClassifiers,
        [&archive](std::unique_ptr<CImageClassifier>& slot) { SerializeCnnImageClassifier(slot, archive); });
    imageClassifiers.Grow(imageClassifiers.Size() + oldClassifiers.Size());
    // Detaching from the front keeps the archived order, and the room was reserved above before a
    // model left its old owner.
    while (!oldClassifiers.IsEmpty()) {
        imageClassifiers.Add(oldClassifiers.DetachAt(0));
    }
}

} // namespace

// The kinds follow each other in the order in which they were added to the format.
void CClassifiersCollection::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion);
    archive.SerializeRequired(classifiers);
    if (version >= 1 && version <= 3) {
        skipOldIntegers(archive);
    }
    if (version >= 2) {
        archive.Serialize(plateModels);
    }
    if (version == 3 || version == 4) {
        readOldImageClassifiers(archive, imageClassifiers);
    }
    if (version >= 5) {
        archive.Serialize(imageClassifiers);
    }
    if (version >= 6) {
        archive.Serialize(imageToImageClassifiers);
    }
    if (version >= 7) {
        archive.SerializeRequired(regressors);
    }
    if (version >= 8) {
        archive.Serialize(locators);
    }
    if (version >= 9) {
        archive.Serialize(multiTaskClassifiers);
    }
    // Archives of versions 1 to 3 hold two integer arrays, this one and the one after the
    // classifiers. A version 11 archive has it ahead of segLinksModels, so this step must stay
    // before that one.
    if (version >= 1 && version <= 11) {
        skipOldIntegers(archive);
    }
    if (version >= 11) {
        archive.Serialize(segLinksModels);
    }
}

bool CClassifiersCollection::LoadFromFile(const CUnicodeString& path)
{
    // The result false means that the path could not be accessed; trouble during the load itself
    // is not reported through the result.
    if (!FileSystem::AccessFile(path)) {
        return false;
    }
    LoadFromArchiveFile(path, *this);
    return true;
}

void CClassifiersCollection::SaveToFile(const CUnicodeString& path) const
{
    StoreToArchiveFile(path, *this);
}

} // namespace Folion
