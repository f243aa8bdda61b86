/*
 * Serializes an activation with a range check and refuses images with depth for the layers.
 */
#include "LayerTools.h"

namespace Lattix::Layers {

using namespace Bsl;

void SerializeActivation(CArchive& archive, CActivationDesc& activation)
{
    archive.SerializeSmallValue(activation.Type);
    archive.Serialize(activation.Param);
    // Types are accepted by range, so one added outside None to LeakyReLU is refused until these
    // bounds change.
    archive.Check(activation.Type >= TActivationFunction::None && activation.Type <= TActivationFunction::LeakyReLU,
        "the activation {} is unknown", static_cast<int>(activation.Type));
}

void RequireFlatImage(const CBlobDesc& desc, const char* layer)
{
    Require(desc.Depth() == 1, "the layer \"{}\" reads an image of depth {}", layer, desc.Depth());
}

} // namespace Lattix::Layers
