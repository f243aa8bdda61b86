/*
 * Feeds the input bytes to the collection's XML import and, when that yields a model, checks that
 * exporting, importing and exporting again gives identical text. Foundation errors from the first
 * import and the first export are ignored, while a failure after a successful export leaves as an
 * exception. Every input uses the same scratch folder, so each export has to be deleted before the
 * next one is written.
 */
#include "Harness.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace Folion::Fuzzing {

namespace {

// Model files go through the collection's own reader and writer, which take paths: a folder of the process's own
// holds them.
class CScratchFolder {
public:
    CScratchFolder() :
        path(std::filesystem::temp_directory_path() / ("FolionFuzzXmlModel." + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~CScratchFolder() { std::filesystem::remove_all(path); }

    CUnicodeString Folder() const { return FromUtf8(path.string()); }
    CUnicodeString operator/(std::string_view name) const { return FromUtf8((path / name).string()); }

    void Write(std::string_view name, CInputBytes bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the importer opens it.
        std::ofstream(path / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string Read(const std::filesystem::path& file) const
    {
        std::ifstream stream(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), {}};
    }
    // The one file that an export wrote, which goes once it is read.
    std::filesystem::path TakeExported() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.path().filename().string().starts_with("Out.")) {
                return entry.path();
            }
        }
        throw std::logic_error("the export wrote no file");
    }

private:
    std::filesystem::path path;
};

const CScratchFolder& scratch()
{
    // Built on the first call and shared by all later inputs; the folder is removed when the
    // process exits normally.
    static const CScratchFolder folder;
    return folder;
}

bool hasXmlModel(const CClassifiersCollection& collection)
{
    return !collection.GetClassifiers().IsEmpty() || !collection.GetPlateModels().IsEmpty()
        || !collection.GetRleImageClassifiers().IsEmpty();
}

// Exports the collection's one model and imports it again; the second export must write the same text.
void exportAndImport(const CClassifiersCollection& collection)
{
    bool isExported = false;
    IgnoringFoundationErrors([&] {
        collection.StoreClassifiersToXML(scratch().Folder(), L"Out");
        isExported = true;
    });
    if (!isExported) {
        return;
    }
    const std::filesystem::path exported = scratch().TakeExported();
    const std::string text = scratch().Read(exported);
    CClassifiersCollection imported;
    // The library wrote this file itself, so a foundation error here is reported, not ignored as
    // it is for the raw input.
    try {
        imported.AddClassifierFromXML(FromUtf8(exported.string()));
    } catch (const CException& error) {
        throw std::logic_error(std::string("an exported model does not import: ") + error.what());
    }
    // TakeExported returns the first "Out." file it meets, so with this one still there the second
    // lookup could find the old text and compare it with itself.
    std::filesystem::remove(exported);
    imported.StoreClassifiersToXML(scratch().Folder(), L"Out");
    const std::filesystem::path again = scratch().TakeExported();
    const bool isSame = scratch().Read(again) == text;
    // Deleted before the throw, so that a mismatch leaves no export behind either.
    std::filesystem::remove(again);
    if (!isSame) {
        throw std::logic_error("an imported model exports another text");
    }
}

} // namespace

void FuzzXmlModel(CInputBytes bytes)
{
    scratch().Write("input.xml", bytes);
    CClassifiersCollection collection;
    IgnoringFoundationErrors([&] { collection.AddClassifierFromXML(scratch() / "input.xml"); });
    if (hasXmlModel(collection)) {
        ExerciseCollection(collection);
        exportAndImport(collection);
    }
}

} // namespace Folion::Fuzzing
