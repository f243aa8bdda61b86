/*
 * Pairs a transformer's class name with its parameters and registers the pair for creation by
 * name. The parameters are held by pointer and are null until set; the name is stored without a
 * lookup of the class.
 */
#include <Basalt/ObjectFactory.h>
#include <Image/Transformers.h>

namespace Image {

namespace {

class CAlgorithm final : public IAlgorithm {
public:
    void SetClassName(std::wstring_view name) override { className = name; }
    const CUnicodeString& GetClassName() const override { return className; }
    void SetParams(const IParams* newParams) override { params = newParams; }
    const IParams* GetParams() const override { return params; }

private:
    CUnicodeString className;
    CPtr<const IParams> params;
};

const auto registration = RegisterClass<CAlgorithm>(L"Image.AlgorithmClass");

} // namespace

} // namespace Image
