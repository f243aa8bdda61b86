#pragma once

#include <Basalt/Map.h>
#include <Basalt/UnicodeString.h>
#include <Lattix/DnnBlob.h>

#include <string>
#include <typeinfo>
#include <vector>

// Start here for networks: a CDnn holds layers that are connected by name; RunOnce computes every layer once, in an
// order that puts each producer before its readers. The network is checked, its blobs shaped and its memory planned
// before the first run and again whenever a source blob changes its shape or a layer asks for it. A network and
// its layers belong to one thread at a time; any number of networks may share an engine.
namespace Lattix {

class CDnn;
class CSourceLayer;
class CSinkLayer;

// A deterministic generator of pseudo-random numbers. Networks keep one for the layers that would need it.
class BSL_EXPORT CRandom {
public:
    explicit CRandom(unsigned int seed = 0xBADF00D) { Reset(seed); }

    void Reset(unsigned int seed) { state = seed; }
    unsigned int Next();

private:
    std::uint64_t state = 0;
};

// A layer of a network. Its inputs are outputs of other layers, named by the producer's name and output number; how
// many outputs it has is how many its readers use. A layer is shared through CPtr and is in at most one network;
// its parameters may be changed only while no run of that network is under way.
class BSL_EXPORT CBaseLayer : public virtual Bsl::IObject {
public:
    CBaseLayer(IMathEngine& engine, const char* name, bool isLearnable);
    ~CBaseLayer() override;

    IMathEngine& MathEngine() const { return *engine; }
    const char* GetName() const { return name.c_str(); }
    // A layer in a network keeps its name.
    void SetName(const char* newName);
    CDnn* GetDnn() const { return dnn; }
    bool IsLearnable() const { return isLearnable; }

    // Input inputNumber reads output outputNumber of the producer. Inputs in between stay unconnected.
    void Connect(int inputNumber, const char* producer, int outputNumber = 0);
    void Connect(int inputNumber, const CBaseLayer& producer, int outputNumber = 0)
    {
        Connect(inputNumber, producer.GetName(), outputNumber);
    }
    void Connect(const CBaseLayer& producer) { Connect(0, producer.GetName(), 0); }

    int GetInputCount() const { return static_cast<int>(inputs.size()); }
    const char* GetInputName(int number) const;
    int GetInputOutputNumber(int number) const;
    // One more than the highest output number that a layer of the network reads; 0 outside a network.
    int GetOutputCount() const;

    // The name, then the inputs.
    void Serialize(Bsl::CArchive& archive) override;

    // Passes gradients of the outputs of the last run back to gradients of its inputs, for a layer that can. The
    // library does not train; this serves layers whose derivatives are part of their contract.
    void RunBackward(
        const Bsl::CArray<Bsl::CPtr<CDnnBlob>>& outputDiffs, const Bsl::CArray<Bsl::CPtr<CDnnBlob>>& inputDiffs);

protected:
    // Set by the network before Reshape and RunOnce, one per input.
    Bsl::CArray<CBlobDesc> inputDescs;
    Bsl::CArray<Bsl::CPtr<CDnnBlob>> inputBlobs;
    // Reshape fills the descriptions, one per output. The network makes the blobs, unless Reshape set one itself.
    Bsl::CArray<CBlobDesc> outputDescs;
    Bsl::CArray<Bsl::CPtr<CDnnBlob>> outputBlobs;
    // Set by RunBackward, one per output and one per input.
    Bsl::CArray<Bsl::CPtr<CDnnBlob>> outputDiffBlobs;
    Bsl::CArray<Bsl::CPtr<CDnnBlob>> inputDiffBlobs;

    // Works out the output descriptions from the input ones. Every check of shapes and parameters belongs here.
    virtual void Reshape() = 0;
    // Computes the outputs from the inputs.
    virtual void RunOnce() = 0;
    // Computes the input gradients from the output gradients; most layers do nothing.
    virtual void BackwardOnce() {}

    // At least one input, and every input connected.
    void CheckInputs() const;
    // At least one output.
    void CheckOutputs() const;
    // Exactly one input, connected.
    void CheckSingleInput() const;
    // The network shapes its blobs again before the next run.
    void ForceReshape();

    // Fusions that the network decides when it shapes its blobs, and never stores. A layer may do the work of the
    // layer that feeds it, which then does not run: the layer's input blob is then what that one reads, while its
    // input description stays that one's output. It may also do the work of the layer that reads it, which does not
    // run either: its output blob is then that one's. Each is asked only where the one layer is all that the other
    // reads or all that reads it, through a single input and output.
    virtual bool CanTakeProducer(const CBaseLayer& producer) const;
    virtual bool CanTakeReader(const CBaseLayer& reader) const;
    // What the network's plan gave this layer to do, or null.
    const CBaseLayer* TakenProducer() const { return takenProducer; }
    CBaseLayer* TakenReader() const { return takenReader; }

private:
    friend class CDnn;

    struct CInput {
        std::string Name;
        int OutputNumber = 0;
    };

    IMathEngine* engine;
    std::string name;
    bool isLearnable;
    std::vector<CInput> inputs;
    CDnn* dnn = nullptr;
    const CBaseLayer* takenProducer = nullptr;
    CBaseLayer* takenReader = nullptr;
};

// Makes a layer of a registered class on an engine.
using TCreateLayerFunction = Bsl::CPtr<CBaseLayer> (*)(IMathEngine& engine);

// The layer classes that a network can read. A name or a type registered twice is an internal error; a second name
// creates what the first one does. Any thread may use the registry.
BSL_EXPORT void RegisterLayerClass(
    const char* name, const char* secondName, const std::type_info& type, TCreateLayerFunction create);
BSL_EXPORT void UnregisterLayerClass(const std::type_info& type) noexcept;
BSL_EXPORT bool IsRegisteredLayerClass(const char* name);
// An unknown name is an internal error.
BSL_EXPORT Bsl::CPtr<CBaseLayer> CreateLayer(const char* name, IMathEngine& engine);
// The registered name of the layer's class; an unregistered class is an internal error.
BSL_EXPORT std::string GetLayerClass(const CBaseLayer& layer);

// Keeps a layer class registered for as long as it lives, for a static object in the source file of the class. A
// failure while a module loads makes the module refuse the load.
class BSL_EXPORT CLayerClassRegistration {
public:
    CLayerClassRegistration(
        const char* name, const char* secondName, const std::type_info& type, TCreateLayerFunction create);
    CLayerClassRegistration(const CLayerClassRegistration&) = delete;
    CLayerClassRegistration& operator=(const CLayerClassRegistration&) = delete;
    ~CLayerClassRegistration();

private:
    const std::type_info* registeredType = nullptr;
};

template<class T>
[[nodiscard]] CLayerClassRegistration RegisterLayer(const char* name, const char* secondName = nullptr)
{
    const auto create = [](IMathEngine& engine) -> Bsl::CPtr<CBaseLayer> { return Bsl::New<T>(engine); };
    return CLayerClassRegistration(name, secondName, typeid(T), create);
}

// A text of the settings that is not what its parameter needs.
inline constexpr Bsl::CError ERR_INVALID_STRING_VALUE{L"ERR_INVALID_STRING_VALUE"};

// Parameters of layers given outside the network's archive, each known by three keys: the layer's name, a group and
// the parameter's name. Keys are compared exactly.
class BSL_EXPORT CDnnSettingsReader {
public:
    void SetNetworkLayerParam(
        std::wstring_view layer, std::wstring_view group, std::wstring_view name, const Bsl::CUnicodeString& value);
    bool HasNetworkLayerParam(std::wstring_view layer, std::wstring_view group, std::wstring_view name) const;
    Bsl::CUnicodeString GetNetworkLayerParamString(std::wstring_view layer, std::wstring_view group,
        std::wstring_view name, const Bsl::CUnicodeString& defaultValue) const;

private:
    Bsl::CMap<Bsl::CUnicodeString, Bsl::CUnicodeString> values;
};

// A layer that takes some of its parameters from settings; the network passes it its own name.
struct BSL_EXPORT IDnnInitializableFromSettingsLayer {
    virtual ~IDnnInitializableFromSettingsLayer();

    virtual void InitializeFromSettings(const Bsl::CUnicodeString& layerName, const CDnnSettingsReader& reader) = 0;
};

// The most values that the blobs of one run of a network may take together, 0 (the default) for no limit. A run that
// would take more is an internal error before its blobs are allocated: a host that runs networks of unknown origin
// sets a limit, since a few stored sizes can ask for any amount of memory. Any thread may call it.
BSL_EXPORT void SetDnnRunValuesLimit(std::int64_t values);

// A network: layers by name, in the order in which they were added. A broken structure (a cycle, an input of a
// missing layer, an input left unconnected) is an internal error at the next run and ERR_BAD_ARCHIVE when the network
// is read; an input of an output that its producer does not have is an internal error at the next run.
class BSL_EXPORT CDnn {
public:
    CDnn(CRandom& random, IMathEngine& engine);
    CDnn(const CDnn&) = delete;
    CDnn& operator=(const CDnn&) = delete;
    ~CDnn();

    IMathEngine& GetMathEngine() const { return engine; }
    CRandom& Random() const { return random; }

    // The layer joins the network; its name must be new there.
    void AddLayer(CBaseLayer& layer);
    bool HasLayer(const char* name) const { return find(name) >= 0; }
    // A missing name is an internal error.
    Bsl::CPtr<CBaseLayer> GetLayer(const char* name) const;
    void GetLayerList(Bsl::CArray<const char*>& names) const;
    int GetLayerCount() const { return layers.Size(); }
    void DeleteLayer(const char* name);
    void DeleteLayer(CBaseLayer& layer) { DeleteLayer(layer.GetName()); }
    void DeleteAllLayers();
    // The source and the sink layers in the order of the list, kept as layers join and leave, so that a run's
    // callers find them without a look-up.
    const Bsl::CArray<CSourceLayer*>& GetSourceLayers() const { return sourceLayers; }
    const Bsl::CArray<CSinkLayer*>& GetSinkLayers() const { return sinkLayers; }

    // No cycle, and every input reads a layer of the network.
    bool IsStructureValid() const { return structureError().empty(); }

    // Checks and shapes the network when needed, then computes every layer once.
    void RunOnce();
    // The structure is checked and the blobs are shaped again before the next run.
    void ForceRebuild() { isRebuildNeeded = true; }
    // Frees the blobs of the last run; the next run makes them again.
    void CleanUp();
    // Passes the settings to every layer that takes settings.
    void InitializeFromSettings(const CDnnSettingsReader& reader);

    // The layers, each as its class's registered name and its record. Reading replaces the layers and checks
    // the structure.
    void Serialize(Bsl::CArchive& archive);

private:
    friend class CBaseLayer;
    struct CPlan;

    CRandom& random;
    IMathEngine& engine;
    Bsl::CArray<Bsl::CPtr<CBaseLayer>> layers;
    Bsl::CArray<CSourceLayer*> sourceLayers;
    Bsl::CArray<CSinkLayer*> sinkLayers;
    std::unique_ptr<CPlan> plan;
    bool isRebuildNeeded = true;
    bool isReshapeNeeded = true;

    int find(const char* name) const;
    // The reason why the structure is broken, or empty.
    std::string structureError() const;
    void rebuild();
    void reshape();
    void planFusions();
    void planMemory();
};

} // namespace Lattix
