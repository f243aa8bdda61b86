#pragma once

#include <Folion/ImageModels/ImageClassifier.h>

#include <memory>

namespace Folion {

// Reads an image classifier in the record of older collections, which kept the own network's layers in the record
// itself, and puts it into the slot. The module no longer writes this record. On an error the slot keeps what it held.
void SerializeCnnImageClassifier(std::unique_ptr<CImageClassifier>& slot, CArchive& archive);

} // namespace Folion
