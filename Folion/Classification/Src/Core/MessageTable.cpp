/*
 * Looks up the module's messages in a constant table by index, name or resource id.
 */
#include "MessageTable.h"

#include <Folion/Core/Messages.h>

namespace {

struct CMessageEntry {
    int ResourceId;
    std::wstring_view Name;
    const wchar_t* Text;
};

constexpr CMessageEntry Messages[] = {{4096, L"ERR_FN__CLASSIFICATION_XML_ERROR", L"Error while reading xml file."}};

} // namespace

int NumberOfMessages()
{
    return std::ssize(Messages);
}

const wchar_t* GetMessageName(int index)
{
    // data() is null-terminated here because each name views a whole literal.
    return index >= 0 && index < std::ssize(Messages) ? Messages[index].Name.data() : nullptr;
}

int GetResourceID(const wchar_t* messageName)
{
    // Names are compared by content. Null is replaced first, since a wstring_view cannot be made
    // from it; an unknown name gives 0.
    const auto entry = std::ranges::find(Messages, messageName != nullptr ? messageName : L"", &CMessageEntry::Name);
    return entry != std::end(Messages) ? entry->ResourceId : 0;
}

int GetMessageSystemVersion()
{
    return 200;
}

const wchar_t* Folion::LoadMessageText(int resourceId)
{
    const auto entry = std::ranges::find(Messages, resourceId, &CMessageEntry::ResourceId);
    return entry != std::end(Messages) ? entry->Text : nullptr;
}
