/*
 * Holds what the layers of a network have in common: a name, inputs that each give a producer's
 * name and an output number, and default answers for the network's questions. Connections are kept
 * by name and become positions only when CDnn rebuilds its plan, so Connect asks the network for a
 * rebuild and ForceReshape raises a flag for its next run. A random generator and a store of
 * settings, keyed by layer, group and name, stand beside them.
 */
#include <Basalt/Archive.h>
#include <Lattix/Dnn.h>

namespace Lattix {

using namespace Bsl;

unsigned int CRandom::Next()
{
    // SplitMix64: a full period and no weak seeds.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    // Only the upper 32 of the 64 mixed bits are returned. The state moves on by the constant
    // alone, so equal states give equal sequences.
    return static_cast<unsigned int>((z ^ (z >> 31)) >> 32);
}

CBaseLayer::CBaseLayer(IMathEngine& engine, const char* name, bool isLearnable) :
    engine(&engine), name(name), isLearnable(isLearnable)
{}

CBaseLayer::~CBaseLayer() = default;

// Inputs of other layers refer to this layer by name, and AddLayer tests for duplicates only when
// a layer joins, so the name is fixed while the layer is in a network.
void CBaseLayer::SetName(const char* newName)
{
    Require(dnn == nullptr, "the layer \"{}\" is in a network and keeps its name", name);
    name = newName;
}

void CBaseLayer::Connect(int inputNumber, const char* producer, int outputNumber)
{
    Require(inputNumber >= 0 && outputNumber >= 0, "the layer \"{}\" connects input {} to output {}", name, inputNumber,
        outputNumber);
    // Connecting input 2 first makes three inputs, of which 0 and 1 have empty names; CheckInputs
    // refuses the layer until they are connected too.
    if (inputNumber >= GetInputCount()) {
        inputs.resize(inputNumber + 1);
    }
    inputs[inputNumber] = {producer, outputNumber};
    if (dnn != nullptr) {
        dnn->ForceRebuild();
    }
}

const char* CBaseLayer::GetInputName(int number) const
{
    RequireIndex(number, GetInputCount());
    return inputs[number].Name.c_str();
}

int CBaseLayer::GetInputOutputNumber(int number) const
{
    RequireIndex(number, GetInputCount());
    return inputs[number].OutputNumber;
}

// Counts by what is read, not by what Reshape describes: readers of outputs 0 and 2 give 3, though
// nothing reads output 1. Outside a network the result is 0. A call walks the inputs of the whole
// network.
int CBaseLayer::GetOutputCount() const
{
    int count = 0;
    if (dnn != nullptr) {
        for (const CPtr<CBaseLayer>& reader : dnn->layers) {
            for (const CInput& input : reader->inputs) {
                if (input.Name == name) {
                    count = std::max(count, input.OutputNumber + 1);
                }
            }
        }
    }
    return count;
}

void CBaseLayer::CheckInputs() const
{
    Require(!inputs.empty(), "the layer \"{}\" has no input", name);
    for (int number = 0; number < GetInputCount(); ++number) {
        Require(!inputs[number].Name.empty(), "the input {} of the layer \"{}\" is not connected", number, name);
    }
}

void CBaseLayer::CheckOutputs() const
{
    Require(GetOutputCount() >= 1, "nothing reads the layer \"{}\"", name);
}

void CBaseLayer::CheckSingleInput() const
{
    CheckInputs();
    Require(GetInputCount() == 1, "the layer \"{}\" has {} inputs, not one", name, GetInputCount());
}

void CBaseLayer::RunBackward(const CArray<CPtr<CDnnBlob>>& outputDiffs, const CArray<CPtr<CDnnBlob>>& inputDiffs)
{
    outputDiffBlobs = outputDiffs;
    inputDiffBlobs = inputDiffs;
    BackwardOnce();
}

void CBaseLayer::ForceReshape()
{
    if (dnn != nullptr) {
        dnn->isReshapeNeeded = true;
    }
}

// The default refuses fusion. A layer that returns true must do the producer's work in its own
// RunOnce, since planFusions then leaves the producer out of the run.
bool CBaseLayer::CanTakeProducer(const CBaseLayer&) const
{
    return false;
}

bool CBaseLayer::CanTakeReader(const CBaseLayer&) const
{
    return false;
}

void CBaseLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CUnicodeString text = FromUtf8(name);
    archive.Serialize(text, isLearnable);
    if (archive.IsStoring()) {
        archive << GetInputCount();
        for (const CInput& input : inputs) {
            archive << FromUtf8(input.Name) << input.OutputNumber;
        }
        return;
    }
    Require(dnn == nullptr, "the layer \"{}\" is read while it is in a network", name);
    // Names travel as C strings, which end at a zero character; an input that reads such a name reads no layer.
    name = ToUtf8(text);
    archive.Check(
        !name.empty() && name.find('\0') == std::string::npos, "a layer has no name or one with a zero character");
    inputs.resize(archive.ReadCount(sizeof(int) + 1));
    for (CInput& input : inputs) {
        input.Name = ToUtf8(archive.Read<CUnicodeString>());
        input.OutputNumber = archive.Read<int>();
        archive.Check(input.OutputNumber >= 0, "the layer \"{}\" reads the output {}", name, input.OutputNumber);
    }
}

IDnnInitializableFromSettingsLayer::~IDnnInitializableFromSettingsLayer() = default;

namespace {

// The views state a length of 1, because a view made from the bare literal would end before the
// zero and add no separator.
CUnicodeString settingsKey(std::wstring_view layer, std::wstring_view group, std::wstring_view name)
{
    // No key holds a zero character, so the joined key is never ambiguous.
    return CUnicodeString(layer) + std::wstring_view(L"\0", 1) + group + std::wstring_view(L"\0", 1) + name;
}

} // namespace

void CDnnSettingsReader::SetNetworkLayerParam(
    std::wstring_view layer, std::wstring_view group, std::wstring_view name, const CUnicodeString& value)
{
    values.Set(settingsKey(layer, group, name), value);
}

bool CDnnSettingsReader::HasNetworkLayerParam(
    std::wstring_view layer, std::wstring_view group, std::wstring_view name) const
{
    return values.Has(settingsKey(layer, group, name));
}

CUnicodeString CDnnSettingsReader::GetNetworkLayerParamString(
    std::wstring_view layer, std::wstring_view group, std::wstring_view name, const CUnicodeString& defaultValue) const
{
    const CUnicodeString* value = values.Lookup(settingsKey(layer, group, name));
    return value != nullptr ? *value : defaultValue;
}

} // namespace Lattix
