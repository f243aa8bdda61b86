#include <Basalt/Archive.h>
#include <Lattix/Dnn.h>

#include <climits>

namespace Lattix {

using namespace Bsl;

// What a rebuild and a reshape work out: the order of the layers, where each input comes from and which memory each
// output lives in.
struct CDnn::CPlan {
    struct COutput {
        int Layer = 0;
        int Number = 0;
    };

    std::vector<int> Order;
    std::vector<std::vector<COutput>> Producers;
    std::vector<std::shared_ptr<CFloatBuffer>> Slots;
};

CDnn::CDnn(CRandom& random, IMathEngine& engine) : random(random), engine(engine), plan(std::make_unique<CPlan>()) {}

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
    layers.Add(CPtr<CBaseLayer>(&layer));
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
    layers[index]->dnn = nullptr;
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
    CleanUp();
    isRebuildNeeded = true;
}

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

void CDnn::reshape()
{
    for (const CPtr<CBaseLayer>& layer : layers) {
        layer->inputBlobs.DeleteAll();
        layer->outputBlobs.DeleteAll();
    }
    plan->Slots.clear();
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

    // The last position in the order at which each output is read; INT_MAX for what a layer without readers reads
    // (a sink hands it out after the run), -1 for what nobody reads.
    std::vector<int> position(layers.Size());
    for (int step = 0; step < static_cast<int>(plan->Order.size()); ++step) {
        position[plan->Order[step]] = step;
    }
    std::vector<std::vector<int>> lastRead(layers.Size());
    for (int index = 0; index < layers.Size(); ++index) {
        lastRead[index].assign(layers[index]->outputDescs.Size(), -1);
    }
    for (int index = 0; index < layers.Size(); ++index) {
        const bool isTerminal = layers[index]->GetOutputCount() == 0;
        for (const CPlan::COutput& producer : plan->Producers[index]) {
            int& last = lastRead[producer.Layer][producer.Number];
            last = std::max(last, isTerminal ? INT_MAX : position[index]);
        }
    }

    // Memory: each output takes the free slot that fits it best, and gives it back once its last reader has run.
    std::vector<std::size_t> slotSizes;
    std::vector<int> freeSlots;
    std::vector<std::vector<int>> slotOf(layers.Size());
    const auto take = [&](std::size_t size) {
        int best = -1;
        for (const int slot : freeSlots) {
            const bool fits = slotSizes[slot] >= size;
            if (best < 0 || (fits && (slotSizes[best] < size || slotSizes[slot] < slotSizes[best]))
                || (!fits && slotSizes[best] < size && slotSizes[slot] > slotSizes[best])) {
                best = slot;
            }
        }
        if (best < 0) {
            slotSizes.push_back(0);
            best = static_cast<int>(slotSizes.size()) - 1;
        } else {
            std::erase(freeSlots, best);
        }
        slotSizes[best] = std::max(slotSizes[best], size);
        return best;
    };
    for (int step = 0; step < static_cast<int>(plan->Order.size()); ++step) {
        const int index = plan->Order[step];
        const CBaseLayer& layer = *layers[index];
        slotOf[index].assign(layer.outputDescs.Size(), -1);
        for (int number = 0; number < layer.outputDescs.Size(); ++number) {
            if (layer.outputBlobs[number] == nullptr) {
                slotOf[index][number] = take(layer.outputDescs[number].BlobSize());
            }
        }
        const auto release = [&](int producer, int number) {
            int& slot = slotOf[producer][number];
            if (slot >= 0 && lastRead[producer][number] <= step) {
                freeSlots.push_back(slot);
                slot = -1 - slot; // given back once, but still known
            }
        };
        for (const CPlan::COutput& producer : plan->Producers[index]) {
            release(producer.Layer, producer.Number);
        }
        for (int number = 0; number < layer.outputDescs.Size(); ++number) {
            release(index, number);
        }
    }
    for (const std::size_t size : slotSizes) {
        plan->Slots.push_back(std::make_shared<CFloatBuffer>(engine, size));
    }
    for (const int index : plan->Order) {
        CBaseLayer& layer = *layers[index];
        for (int number = 0; number < layer.outputDescs.Size(); ++number) {
            if (layer.outputBlobs[number] == nullptr) {
                const int slot = slotOf[index][number] >= 0 ? slotOf[index][number] : -1 - slotOf[index][number];
                layer.outputBlobs[number] =
                    CDnnBlob::CreateWindow(engine, layer.outputDescs[number], plan->Slots[slot]);
            }
        }
    }
    isReshapeNeeded = false;
}

void CDnn::RunOnce()
{
    if (isRebuildNeeded) {
        rebuild();
    }
    if (isReshapeNeeded) {
        reshape();
    }
    for (const int index : plan->Order) {
        CBaseLayer& layer = *layers[index];
        layer.inputBlobs.DeleteAll();
        for (const CPlan::COutput& producer : plan->Producers[index]) {
            layer.inputBlobs.Add(layers[producer.Layer]->outputBlobs[producer.Number]);
        }
        layer.RunOnce();
    }
}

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
    const std::string error = structureError();
    archive.Check(error.empty(), "the network is broken: {}", error);
}

} // namespace Lattix
