/*
 * Runs a network of named layers in stages: rebuild turns the names of inputs into positions and
 * an order, reshape works out sizes, fusions and buffers, and RunOnce calls the layers. The
 * results live in CPlan, whose numbers are positions in the list of layers, so adding or deleting
 * a layer asks for a rebuild. Two flags carry the pending work, and a rebuild always raises the
 * one for a reshape. Outputs share buffers, so the values of one may be overwritten once its last
 * reader has run.
 */
#include <Basalt/Archive.h>
#include <Lattix/Dnn.h>
#include <Lattix/DnnLayers.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <numeric>

namespace Lattix {

using namespace Bsl;

namespace {

// Applies to all networks of the process, and 0 means no limit. Only planMemory reads it, so a
// change takes effect at a network's next reshape and not simply at its next run.
std::atomic<std::int64_t> runValuesLimit = 0;

// The layer joins or leaves the list of its kind when it is of that kind.
template<class Layer>
void addIfOfKind(CBaseLayer& layer, CArray<Layer*>& list)
{
    if (auto* ofKind = dynamic_cast<Layer*>(&layer)) {
        list.Add(ofKind);
    }
}

template<class Layer>
void deleteIfOfKind(CBaseLayer& layer, CArray<Layer*>& list)
{
    if (auto* ofKind = dynamic_cast<Layer*>(&layer)) {
        list.DeleteAt(list.Find(ofKind));
    }
}

} // namespace

void SetDnnRunValuesLimit(std::int64_t values)
{
    Require(values >= 0, "the limit of a run's values is {}", values);
    runValuesLimit = values;
}

// What a rebuild and a reshape work out: the order of the layers, where each input comes from and which memory each
// output lives in.
struct CDnn::CPlan {
    struct COutput {
        int Layer = 0;
        int Number = 0;
    };

    std::vector<int> Order;
    // Indexed by layer, then by input number; an entry names the layer and the output that this
    // input reads.
    std::vector<std::vector<COutput>> Producers;
    // What runs once fusions are decided: the layers in order, what each reads, and whose outputs it writes (its
    // own, or those of the reader that it took).
    std::vector<int> Runs;
    std::vector<std::vector<COutput>> RunInputs;
    std::vector<int> Writes;
    std::vector<std::shared_ptr<CFloatBuffer>> Slots;
};

CDnn::CDnn(CRandom& random, IMathEngine& engine) : random(random), engine(engine), plan(std::make_unique<CPlan>()) {}

// A layer that is still held elsewhere outlives the network, so its pointer back to the network
// has to be cleared here.
CDnn::~CDnn()
{
    DeleteAllLayers();
}

int CDnn::find(const char* name) const
{
    for (int index = 0; index < layers.Size(); ++index) {
        if (layers[index]->name == name) {
            return index;
        }
    }
    return -1;
}

void CDnn::AddLayer(CBaseLayer& layer)
{
    Require(layer.dnn == nullptr, "the layer \"{}\" is in a network already", layer.GetName());
    Require(!HasLayer(layer.GetName()), "the network has a layer named \"{}\" already", layer.GetName());
    // Room first, so that the layer joins every list of its kinds or none.
    layers.Grow(layers.Size() + 1);
    sourceLayers.Grow(sourceLayers.Size() + 1);
    sinkLayers.Grow(sinkLayers.Size() + 1);
    layers.Add(CPtr<CBaseLayer>(&layer));
    addIfOfKind(layer, sourceLayers);
    addIfOfKind(layer, sinkLayers);
    layer.dnn = this;
    isRebuildNeeded = true;
}

CPtr<CBaseLayer> CDnn::GetLayer(const char* name) const
{
    const int index = find(name);
    Require(index >= 0, "the network has no layer named \"{}\"", name);
    return layers[index];
}

void CDnn::GetLayerList(CArray<const char*>& names) const
{
    names.DeleteAll();
    for (const CPtr<CBaseLayer>& layer : layers) {
        names.Add(layer->GetName());
    }
}

void CDnn::DeleteLayer(const char* name)
{
    const int index = find(name);
    Require(index >= 0, "the network has no layer named \"{}\"", name);
    CBaseLayer& layer = *layers[index];
    deleteIfOfKind(layer, sourceLayers);
    deleteIfOfKind(layer, sinkLayers);
    // The pointer is cleared before DeleteAt, which may drop the last reference to the layer.
    // Layers that read this one keep its name in their inputs, and the next rebuild refuses the
    // network until they are reconnected or a layer of that name is added.
    layer.dnn = nullptr;
    layers.DeleteAt(index);
    CleanUp();
    isRebuildNeeded = true;
}

void CDnn::DeleteAllLayers()
{
    for (const CPtr<CBaseLayer>& layer : layers) {
        layer->dnn = nullptr;
    }
    layers.DeleteAll();
    sourceLayers.DeleteAll();
    sinkLayers.DeleteAll();
    CleanUp();
    isRebuildNeeded = true;
}

// Returns an empty text when the structure is sound. The names are checked first, because the
// counting below uses the result of find as an index, which must not be -1.
std::string CDnn::structureError() const
{
    // Kahn's algorithm in the order of the list: what is left when no layer is ready lies on a cycle.
    std::vector<int> waiting(layers.Size(), 0);
    for (const CPtr<CBaseLayer>& layer : layers) {
        for (int number = 0; number < layer->GetInputCount(); ++number) {
            const std::string& producer = layer->inputs[number].Name;
            if (producer.empty()) {
                return Format("the input {} of the layer \"{}\" is not connected", {number, layer->name});
            }
            if (!HasLayer(producer.c_str())) {
                return Format("the layer \"{}\" reads the missing layer \"{}\"", {layer->name, producer});
            }
        }
    }
    std::vector<std::vector<int>> readers(layers.Size());
    for (int index = 0; index < layers.Size(); ++index) {
        for (const CBaseLayer::CInput& input : layers[index]->inputs) {
            // A layer that reads the same producer twice is listed twice and waits for two, so its
            // count still reaches zero.
            readers[find(input.Name.c_str())].push_back(index);
            ++waiting[index];
        }
    }
    std::vector<int> ready;
    for (int index = layers.Size() - 1; index >= 0; --index) {
        if (waiting[index] == 0) {
            ready.push_back(index);
        }
    }
    int done = 0;
    while (!ready.empty()) {
        const int index = ready.back();
        ready.pop_back();
        ++done;
        for (const int reader : readers[index]) {
            if (--waiting[reader] == 0) {
                ready.push_back(reader);
            }
        }
    }
    if (done == layers.Size()) {
        return {};
    }
    for (int index = 0; index < layers.Size(); ++index) {
        if (waiting[index] > 0) {
            return Format("the layer \"{}\" lies on a cycle", {layers[index]->name});
        }
    }
    return {};
}

// The new plan is built aside and moved in last, so a refused network keeps its old plan and its
// raised flag, and the next run tries again.
void CDnn::rebuild()
{
    const std::string error = structureError();
    Require(error.empty(), "the network is broken: {}", error);
    auto next = std::make_unique<CPlan>();
    next->Producers.resize(layers.Size());
    std::vector<int> waiting(layers.Size());
    std::vector<std::vector<int>> readers(layers.Size());
    for (int index = 0; index < layers.Size(); ++index) {
        for (const CBaseLayer::CInput& input : layers[index]->inputs) {
            const int producer = find(input.Name.c_str());
            next->Producers[index].push_back({producer, input.OutputNumber});
            readers[producer].push_back(index);
            ++waiting[index];
        }
    }
    // Each layer as early as its inputs allow, in the order of the list among those that are ready.
    std::vector<bool> isDone(layers.Size(), false);
    // Ends only because structureError has ruled out cycles, so that each pass finds a ready
    // layer. The break restarts the scan at the front: of layers 0, 1 and 2, where 0 reads 1, the
    // first pass takes 1, the second 0 and the third 2.
    while (static_cast<int>(next->Order.size()) < layers.Size()) {
        for (int index = 0; index < layers.Size(); ++index) {
            if (!isDone[index] && waiting[index] == 0) {
                isDone[index] = true;
                next->Order.push_back(index);
                for (const int reader : readers[index]) {
                    --waiting[reader];
                }
                break;
            }
        }
    }
    plan = std::move(next);
    isRebuildNeeded = false;
    isReshapeNeeded = true;
}

namespace {

// Buffers that outputs take in turn. An output takes the smallest free buffer that holds it; when none does, the
// largest free one grows, so that the buffers stay few.
class CSlotPool {
public:
    // Only sizes are planned here; planMemory allocates once they are final, so a growing slot
    // moves no data. With free slots of 10, 50 and 100, a request for 40 gets the 50, and one for
    // 200 gets the 100, which grows to 200.
    int Take(std::size_t size)
    {
        int best = -1;
        for (const int slot : free) {
            if (best < 0 || isBetter(slot, best, size)) {
                best = slot;
            }
        }
        if (best < 0) {
            best = static_cast<int>(sizes.size());
            sizes.push_back(0);
        } else {
            std::erase(free, best);
        }
        sizes[best] = std::max(sizes[best], size);
        return best;
    }
    void Give(int slot) { free.push_back(slot); }
    const std::vector<std::size_t>& Sizes() const { return sizes; }

private:
    std::vector<std::size_t> sizes;
    std::vector<int> free;

    bool isBetter(int slot, int best, std::size_t size) const
    {
        const bool fits = sizes[slot] >= size;
        const bool bestFits = sizes[best] >= size;
        return fits != bestFits ? fits : (fits ? sizes[slot] < sizes[best] : sizes[slot] > sizes[best]);
    }
};

} // namespace

void CDnn::reshape()
{
    // The blobs of all layers go first, inputs included, since a window shares ownership of its
    // buffer; otherwise old buffers would live on beside the new ones.
    for (const CPtr<CBaseLayer>& layer : layers) {
        layer->inputBlobs.DeleteAll();
        layer->outputBlobs.DeleteAll();
    }
    plan->Slots.clear();
    // A producer precedes its readers in this order, so its outputDescs are already renewed when
    // they are copied here.
    for (const int index : plan->Order) {
        CBaseLayer& layer = *layers[index];
        layer.inputDescs.DeleteAll();
        for (const CPlan::COutput& producer : plan->Producers[index]) {
            const CBaseLayer& from = *layers[producer.Layer];
            Require(producer.Number < from.outputDescs.Size(),
                "the layer \"{}\" reads the output {} of \"{}\", which has {}", layer.name, producer.Number, from.name,
                from.outputDescs.Size());
            layer.inputDescs.Add(from.outputDescs[producer.Number]);
        }
        layer.outputDescs.DeleteAll();
        WithContext([&] { layer.Reshape(); }, "the layer \"{}\"", layer.name);
        layer.outputBlobs.SetSize(layer.outputDescs.Size());
    }
    planFusions();
    planMemory();
    // Lowered last, so that a failing layer or a refused limit leaves the reshape to be done by
    // the next run.
    isReshapeNeeded = false;
}

// Lets a layer do the work of its only producer, its only reader or both, and the taken layers do
// not run. In a chain of layers 0, 1, 2 and 3, where 2 agrees to take 1 and 3, Runs becomes 0 and
// 2; layer 2 then reads the output of 0 and writes that of 3.
void CDnn::planFusions()
{
    // The inputs that read each output.
    std::vector<std::vector<std::vector<int>>> readers(layers.Size());
    for (int index = 0; index < layers.Size(); ++index) {
        readers[index].resize(layers[index]->outputDescs.Size());
    }
    for (int index = 0; index < layers.Size(); ++index) {
        for (const CPlan::COutput& producer : plan->Producers[index]) {
            readers[producer.Layer][producer.Number].push_back(index);
        }
    }
    // Whether the one layer reads, through its only input, the only output of the other, which nothing else reads.
    const auto isAlone = [&](int producer, int reader) {
        // A second reader, even another input of the same layer, rules the pair out, as the value
        // between the two has no buffer once they are fused.
        return readers[producer].size() == 1 && readers[producer][0].size() == 1 && readers[producer][0][0] == reader
            && plan->Producers[reader].size() == 1;
    };
    std::vector<bool> isTaken(layers.Size(), false);
    std::vector<bool> hasTaken(layers.Size(), false);
    plan->RunInputs = plan->Producers;
    plan->Writes.assign(layers.Size(), -1);
    for (const int index : plan->Order) {
        CBaseLayer& layer = *layers[index];
        layer.takenProducer = nullptr;
        layer.takenReader = nullptr;
        if (isTaken[index]) {
            continue;
        }
        plan->Writes[index] = index;
        if (plan->Producers[index].size() == 1) {
            const int producer = plan->Producers[index][0].Layer;
            // The producer must have exactly one input, so a layer without inputs is not taken and
            // the taker inherits a single input. A producer that has taken a layer, or has itself
            // been taken, is left alone, because its work is already part of another fusion.
            if (!hasTaken[producer] && !isTaken[producer] && plan->Producers[producer].size() == 1
                && isAlone(producer, index) && layer.CanTakeProducer(*layers[producer])) {
                isTaken[producer] = true;
                hasTaken[index] = true;
                layer.takenProducer = layers[producer].Ptr();
                plan->RunInputs[index] = plan->Producers[producer];
            }
        }
        if (readers[index].size() == 1 && readers[index][0].size() == 1) {
            const int reader = readers[index][0][0];
            if (isAlone(index, reader) && layer.CanTakeReader(*layers[reader])) {
                isTaken[reader] = true;
                hasTaken[index] = true;
                layer.takenReader = layers[reader].Ptr();
                plan->Writes[index] = reader;
            }
        }
    }
    plan->Runs.clear();
    std::ranges::copy_if(plan->Order, std::back_inserter(plan->Runs), [&](int index) { return !isTaken[index]; });
}

// Goes through the run step by step to give outputs their slots, and only then allocates. Take a
// chain without fusions whose outputs have 100, 50 and 100 values, the last read by a layer
// without readers: the first slot is given back at step 1 and reused at step 2, so two buffers of
// 150 values in all replace 250.
void CDnn::planMemory()
{
    // The last step at which each output is read: the end for what a layer without readers reads (a sink hands it
    // out after the run), -1 for what nobody reads.
    const std::vector<int>& runs = plan->Runs;
    std::vector<int> stepOf(layers.Size(), -1);
    for (int step = 0; step < static_cast<int>(runs.size()); ++step) {
        stepOf[runs[step]] = step;
    }
    std::vector<std::vector<int>> lastRead(layers.Size());
    for (int index = 0; index < layers.Size(); ++index) {
        lastRead[index].assign(layers[index]->outputDescs.Size(), -1);
    }
    for (const int index : runs) {
        const int step = layers[index]->GetOutputCount() == 0 ? INT_MAX : stepOf[index];
        for (const CPlan::COutput& producer : plan->RunInputs[index]) {
            int& last = lastRead[producer.Layer][producer.Number];
            last = std::max(last, step);
        }
    }

    // Each output takes a buffer before the layer that writes it runs and gives it back once its last reader has run.
    CSlotPool pool;
    std::vector<std::vector<int>> slotOf(layers.Size());
    std::vector<std::vector<bool>> isGiven(layers.Size());
    const auto giveIfRead = [&](int layer, int number, int step) {
        // The slot is given back once, though an output may be read through two inputs of a layer;
        // given twice, it would serve two live outputs at the same time. An output that has a blob
        // already keeps slot -1 and is passed over.
        if (slotOf[layer][number] >= 0 && !isGiven[layer][number] && lastRead[layer][number] <= step) {
            pool.Give(slotOf[layer][number]);
            isGiven[layer][number] = true;
        }
    };
    for (int index = 0; index < layers.Size(); ++index) {
        slotOf[index].assign(layers[index]->outputDescs.Size(), -1);
        isGiven[index].assign(layers[index]->outputDescs.Size(), false);
    }
    for (int step = 0; step < static_cast<int>(runs.size()); ++step) {
        const int written = plan->Writes[runs[step]];
        const CBaseLayer& layer = *layers[written];
        // The outputs of a step take their slots before its inputs give theirs back, so a layer
        // does not write into a buffer that it is still reading.
        for (int number = 0; number < layer.outputDescs.Size(); ++number) {
            if (layer.outputBlobs[number] == nullptr) {
                slotOf[written][number] = pool.Take(layer.outputDescs[number].BlobSize());
            }
        }
        for (const CPlan::COutput& producer : plan->RunInputs[runs[step]]) {
            giveIfRead(producer.Layer, producer.Number, step);
        }
        for (int number = 0; number < layer.outputDescs.Size(); ++number) {
            // An output that nobody reads still needs room while its layer writes it; its last
            // read of -1 frees the slot right after this step.
            giveIfRead(written, number, step);
        }
    }
    const std::int64_t values = std::accumulate(pool.Sizes().begin(), pool.Sizes().end(), std::int64_t{0});
    // Copied once, so that the test and the message see the same number though another thread may
    // set the limit. The test precedes the allocation, so a refused run creates no buffers.
    const std::int64_t limit = runValuesLimit;
    Require(
        limit == 0 || values <= limit, "the blobs of a run take {} values, more than the limit of {}", values, limit);
    for (const std::size_t size : pool.Sizes()) {
        plan->Slots.push_back(std::make_shared<CFloatBuffer>(engine, size));
    }
    for (const int index : runs) {
        const int written = plan->Writes[index];
        CBaseLayer& layer = *layers[written];
        for (int number = 0; number < layer.outputDescs.Size(); ++number) {
            if (const int slot = slotOf[written][number]; slot >= 0) {
                layer.outputBlobs[number] =
                    CDnnBlob::CreateWindow(engine, layer.outputDescs[number], plan->Slots[slot]);
            }
        }
        // A layer that took its reader writes the reader's output as its own.
        if (written != index) {
            layers[index]->outputBlobs[0] = layer.outputBlobs[0];
        }
    }
}

void CDnn::RunOnce()
{
    if (isRebuildNeeded) {
        rebuild();
    }
    if (isReshapeNeeded) {
        reshape();
    }
    for (const int index : plan->Runs) {
        CBaseLayer& layer = *layers[index];
        layer.inputBlobs.DeleteAll();
        // Gathered on each run, so when a layer has exchanged its output blob since the last run,
        // its readers get the new one.
        for (const CPlan::COutput& producer : plan->RunInputs[index]) {
            layer.inputBlobs.Add(layers[producer.Layer]->outputBlobs[producer.Number]);
        }
        layer.RunOnce();
    }
}

// Lets go of the buffers but keeps the order of the layers, so the next run needs a reshape and no
// rebuild. A blob that a caller still holds keeps its buffer alive.
void CDnn::CleanUp()
{
    for (const CPtr<CBaseLayer>& layer : layers) {
        layer->inputBlobs.DeleteAll();
        layer->outputBlobs.DeleteAll();
    }
    plan->Slots.clear();
    isReshapeNeeded = true;
}

void CDnn::InitializeFromSettings(const CDnnSettingsReader& reader)
{
    for (const CPtr<CBaseLayer>& layer : layers) {
        if (auto* initializable = dynamic_cast<IDnnInitializableFromSettingsLayer*>(layer.Ptr())) {
            initializable->InitializeFromSettings(FromUtf8(layer->name), reader);
        }
    }
}

void CDnn::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    if (archive.IsStoring()) {
        archive << layers.Size();
        for (const CPtr<CBaseLayer>& layer : layers) {
            const CUnicodeString className = FromUtf8(GetLayerClass(*layer));
            archive.WriteClassName(className);
            archive.SerializeNested(*layer, className);
        }
        return;
    }
    // The former layers go before anything is read, so a load that fails does not bring them back.
    DeleteAllLayers();
    for (int count = archive.ReadCount(); count > 0; --count) {
        const CUnicodeString className = archive.ReadClassName();
        const std::string name = ToUtf8(className);
        archive.Check(IsRegisteredLayerClass(name.c_str()), "no layer class is named \"{}\"", className);
        CPtr<CBaseLayer> layer = CreateLayer(name.c_str(), engine);
        archive.SerializeNested(*layer, className);
        archive.Check(!HasLayer(layer->GetName()), "two layers are named \"{}\"", layer->GetName());
        AddLayer(*layer);
    }
    // Connections can be checked only now, because a layer may read one that comes later in the
    // list.
    const std::string error = structureError();
    archive.Check(error.empty(), "the network is broken: {}", error);
}

} // namespace Lattix
