/*
 * Puts classifier collections through their archive, file and XML forms and checks what good, old,
 * cut and altered input does. One helper builds the bytes of a one-model collection in a chosen
 * version, another loads bytes and writes them again in the current form, so versions are compared
 * by their bytes. The file and XML tests work in temporary folders, where they make a store or an
 * import fail and then look at what is left.
 */
#include "LogisticSample.h"

#include <clocale>

namespace Testing {

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A collection of that version with one classifier: what follows the version and array 1, row by row.
CBytes collectionBytes(int version)
{
    // Such an array is its size, then an index and a value for each element, then the size again
    // as the end mark. So 0, 0 is empty, and 1, 0, 77, 1 holds 77 at index 0.
    const std::string empty = CBytes().Int(0).Int(0);
    const std::string oldIntegers = CBytes().Int(1).Int(0).Int(77).Int(1);
    // Each row is the first and last version that hold a record, and the record; the order of the
    // rows is the order in the file. Version 3 takes the old integers, two empty arrays and the
    // old integers again, while version 0 takes no row.
    const std::tuple<int, int, std::string> rows[] = {{1, 3, oldIntegers}, {2, 12, empty}, {3, 4, empty},
        {5, 12, empty}, {6, 12, empty}, {7, 12, CBytes().Int(0)}, {8, 12, empty}, {9, 12, empty}, {1, 11, oldIntegers},
        {11, 12, empty}};
    CBytes bytes = CBytes().Small(version).Int(1).Raw(ToBytes(MakeLogistic(L"Model")));
    for (const auto& [first, last, record] : rows) {
        bytes.Raw(version >= first && version <= last ? record : "");
    }
    return bytes;
}

std::string reload(const std::string& bytes)
{
    CClassifiersCollection collection;
    LoadBytes(bytes, [&](CArchive& archive) { archive >> collection; });
    return ToBytes(collection);
}

} // namespace

TEST(CollectionArchive, EveryVersionIsRead)
{
    for (int version = 0; version <= 12; ++version) {
        // Whatever the version read, version 12 is written, so the old integers must be gone from
        // the result.
        EXPECT_EQ(reload(collectionBytes(version)), collectionBytes(12).Get()) << version;
    }
    EXPECT_ERROR(BadArchive, reload(collectionBytes(-1)));
    EXPECT_ERROR(BadArchive, reload(collectionBytes(13)));
}

TEST(CollectionArchive, HolesAndStrangersAreRefused)
{
    EXPECT_ERROR(BadArchive, reload(CBytes().Small(0).Int(1).Byte(0)));
    EXPECT_ERROR(BadArchive, reload(CBytes().Small(0).Int(1).NewClass("Folion.CharSimpleFeaturesValues").Int(0)));
    // After no classifiers and an empty array come size 1 and at once the end mark 1: the element
    // at index 0 is missing.
    EXPECT_ERROR(BadArchive, reload(CBytes().Small(2).Int(0).Int(0).Int(0).Int(1).Int(1).Int(0).Int(0)));
}

TEST(CollectionArchive, EveryProperPrefixFailsAndNamesTheFile)
{
    const CTempFolder folder;
    const CUnicodeString path = folder / L"Short.clc";
    CClassifiersCollection collection;
    // An absent file is answered with false, while a file cut short throws, even when it is empty.
    EXPECT_FALSE(collection.LoadFromFile(path));

    SaveLogistic(path, L"Model");
    const std::string bytes = ReadFile(path);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        WriteFile(path, bytes.substr(0, size));
        ASSERT_THAT(ErrorTextOf([&] { collection.LoadFromFile(path); }), HasSubstr(ToUtf8(path))) << size;
    }
}

TEST(CollectionArchive, AHugeCountAllocatesNothing)
{
    // At every offset, so in the place of every count of the file.
    const std::string good = collectionBytes(11);
    CCountingManager memory;
    const CMemoryManagerSwitcher switcher(&memory);
    for (std::size_t offset = 0; offset + 4 <= good.size(); ++offset) {
        const std::string bytes = std::string(good).replace(offset, 4, CBytes().Int(INT_MAX).Get());
        CMemoryFile file(bytes);
        CArchive archive(file, CArchive::TDirection::Loading);
        const std::string error = ErrorOf([&] { CClassifiersCollection().Serialize(archive); });
        // Elsewhere the four bytes may fall on plain data and still load, so an error is demanded
        // at offset 1 alone, where the count of classifiers follows the version.
        EXPECT_TRUE(offset != 1 || error == BadArchive);
    }
    EXPECT_LT(memory.LargestBlock, 10 * good.size());
}

TEST(CollectionFiles, AFailedStoreLeavesTheOldFiles)
{
    const CTempFolder folder;
    CClassifiersCollection collection;
    collection.Add(MakeLogistic(L"Model"));
    collection.SaveToFile(folder / L"Models.clc");
    collection.StoreClassifiersToXML(folder.Path(), L"Models");
    const std::string before = ReadFile(folder / L"Models.clc") + ReadFile(folder / L"Models.Model.xml");

    // The archive fails after more than a buffer has gone to the disk.
    CClassifierParams& params = collection.GetClassifiersRW()[0]->GetParamsRW();
    params.FeaturesSet.Add(std::wstring(10'000, L'x'));
    params.TrainingParams.Set(L"no name", L"");
    EXPECT_ERROR(BadArchive, collection.SaveToFile(folder / L"Models.clc"));
    EXPECT_ERROR("InternalError XmlTools 228", collection.StoreClassifiersToXML(folder.Path(), L"Models"));

    EXPECT_EQ(ReadFile(folder / L"Models.clc") + ReadFile(folder / L"Models.Model.xml"), before);
    EXPECT_THAT(folder.List(), ElementsAre("Models.Model.xml", "Models.clc"));
}

TEST(CollectionXml, AnExportStaysInItsFolder)
{
    const CTempFolder folder;
    CClassifiersCollection collection;
    collection.Add(MakeLogistic(L"Harmless"));
    // Joined as in Models.Model.xml, an empty prefix, a dot and this name would give
    // ../Escaped.xml, a path in the parent folder.
    collection.Add(MakeLogistic(L"./Escaped"));
    EXPECT_INTERNAL_ERROR(collection.StoreClassifiersToXML(folder.Path(), L""));
    // Harmless stands first in the collection, yet its file must be absent too: a refused export
    // leaves no part of itself.
    EXPECT_THAT(folder.List(), ElementsAre());
    EXPECT_ERROR("InternalError ClassifiersCollection 957", collection.StoreClassifiersToXML(folder / L"Absent", L""));
}

TEST(CollectionXml, AFailedImportNamesTheFileAndChangesNothing)
{
    const CTempFolder folder;
    const CUnicodeString path = folder / L"Model.xml";
    CClassifiersCollection collection;
    EXPECT_ERROR("InternalError ClassifiersCollection 926", collection.AddClassifierFromXML(path));

    const std::string good = ReadFile(LogisticCase().File(".xml"));
    const std::pair<std::string, const char*> cases[] = {{"", XmlError}, {"<platemodel/>", XmlError},
        {Replaced(good, "FreeTerm", "Other"), XmlError}, {good.substr(0, good.size() / 2), "ERR_BAD_XML"}};
    for (const auto& test : cases) {
        WriteFile(path, test.first);
        EXPECT_ERROR(test.second, collection.AddClassifierFromXML(path));
        EXPECT_THAT(ErrorTextOf([&] { collection.AddClassifierFromXML(path); }), HasSubstr(ToUtf8(path)));
    }
    EXPECT_EQ(NamesOf(collection), "");
}

TEST(CollectionFiles, ADecimalCommaChangesNoByte)
{
    const auto storedBytes = [] {
        const CTempFolder folder;
        CClassifiersCollection collection;
        collection.AddClassifierFromXML(LogisticCase().File(".xml"));
        collection.StoreClassifiersToXML(folder.Path(), L"Models");
        // Reading the export back puts the parsing of numbers under the locale as well; a number
        // cut at its point would change the archive bytes.
        collection.AddClassifierFromXML(folder / L"Models.LogisticDouble.xml");
        return ReadFile(folder / L"Models.LogisticDouble.xml") + ToBytes(collection)
            + ToUtf8(UnicodeStr(CFloatMatrix(1, 1, 0.5)));
    };
    const std::string expected = storedBytes();

    setenv("LOCPATH", FOLION_LOCALES_DIR, 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE"), nullptr);
    unsetenv("LOCPATH");
    // Without a real comma in force the comparison would pass and prove nothing.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string underComma = storedBytes();
    // The locale belongs to the whole process, so it is put back before later tests can inherit
    // it.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(underComma, expected);
}

} // namespace Testing
