#pragma once

#include "TestSupport.h"

namespace Testing {

inline constexpr std::string_view CjkPreprocessorName = "Folion.CjkSymbolsForWordFragmentsClassifierImagePreprocessor";

struct COldImageClassifier {
    int Version = 1;
    std::string Name = "Symbols";
    int TargetsCount = 2;
    int ClassesCount = 2;
    // The preprocessor's class name is spelled out at its first mention in an archive only.
    enum class TPreprocessor { FirstMention, LaterMention, None } Preprocessor = TPreprocessor::FirstMention;
};

// The record of an image classifier in collections of versions 3 and 4, laid out by hand. Its network takes 20 x 20
// images: a 1 x 1 input kernel passes the pixels on, there are no hidden layers, and the output layer's first class
// counts the black pixels of the left half, its second those of the right half, so that a glyph on the left gives
// the first target. Version 0 writes the targets HorzWord and VertWord in the old integer form, version 1 the targets
// Left and Right.
inline CBytes OldImageClassifierRecord(const COldImageClassifier& model)
{
    CBytes bytes;
    bytes.Small(model.Version).String(model.Name).Strings({"Base"}).Int(model.TargetsCount);
    const char* const ids[] = {"Left", "Right", "Other"};
    for (int target = 0; target < model.TargetsCount; ++target) {
        if (model.Version == 0) {
            bytes.Small(0).Int(1).Int(1 << target).Byte(0).String("dropped");
        } else {
            bytes.Target(ids[target]);
        }
    }
    switch (model.Preprocessor) {
        case COldImageClassifier::TPreprocessor::FirstMention:
            bytes.NewClass(CjkPreprocessorName).Small(0);
            break;
        case COldImageClassifier::TPreprocessor::LaterMention:
            bytes.KnownClass(0).Small(0);
            break;
        case COldImageClassifier::TPreprocessor::None:
            bytes.Small(0);
            break;
    }
    // The input layer: one kernel of 1 x 1 of weight 1 and free term 0, and "PositivePart".
    bytes.Small(0).Int(1).Small(0).Int(1).Int(1).Doubles({1}).Double(0).Small(1);
    // No hidden layers.
    bytes.Int(0);
    // The output layer. Values are flattened column by column, so the left half comes first.
    bytes.Small(0).Int(model.ClassesCount).Int(400).Int(model.ClassesCount * 400);
    for (int target = 0; target < model.ClassesCount; ++target) {
        for (int value = 0; value < 400; ++value) {
            bytes.Double(value < 200 ? (target == 0 ? 1 : 0) : (target == 1 ? 1 : 0));
        }
    }
    bytes.Int(model.ClassesCount);
    for (int target = 0; target < model.ClassesCount; ++target) {
        bytes.Double(-3);
    }
    return bytes;
}

} // namespace Testing
