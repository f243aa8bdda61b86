/*
 * Deletes reference-counted objects at their last release and makes type names readable for error
 * messages.
 */
#include <Basalt/Object.h>

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace Bsl {

IObject::~IObject() = default;

void IObject::Serialize(CArchive&)
{
    ThrowInternalError("{} has no archive form", {TypeName(typeid(*this))});
}

void IObject::release() const noexcept
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order lets the destructor see what other threads wrote before they released
    // theirs.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

CFastObject::~CFastObject() = default;

void CFastObject::destroy() const noexcept
{
    delete this;
}

std::string TypeName(const std::type_info& type)
{
    // The demangled name comes from malloc, hence std::free; it is null on failure, and then the
    // raw name serves.
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), std::free);
    return name ? name.get() : type.name();
}

void ThrowFailedCast(const std::type_info* type, const std::type_info& wanted)
{
    ThrowInternalError(
        {"Errors", 154, "{} is not a {}"}, {type == nullptr ? std::string("null") : TypeName(*type), TypeName(wanted)});
}

} // namespace Bsl
