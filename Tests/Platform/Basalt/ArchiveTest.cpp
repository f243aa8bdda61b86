/*
 * Pins down the bytes of archived values and checks them in both directions, storing a value and
 * loading it back. CBytes assembles expected or damaged input piece by piece, and damaged input
 * has to end in BadArchive. The two small classes supply nested objects and an object of the wrong
 * type; their registrations live as long as the program, so the tests can rely on the names. The
 * last tests turn to creating and duplicating objects by class.
 */
#include "TestSupport.h"

namespace Testing {

namespace {

// The next link is the whole content of a link, so a chain of n links nests n objects deep in an
// archive.
struct CLink : virtual IObject {
    CPtr<CLink> Next;

    void Serialize(CArchive& archive) override { archive.Serialize(Next); }
};

// Registered but unrelated to CLink: its name is known, yet it cannot stand where a link is
// expected.
struct CStranger : virtual IObject {
    void Serialize(CArchive&) override {}
};

const auto linkRegistration = RegisterClass<CLink>(L"Link", L"OldLink");
const auto strangerRegistration = RegisterClass<CStranger>(L"Stranger");

CPtr<CLink> makeChain(int length)
{
    CPtr<CLink> first;
    for (int i = 0; i < length; ++i) {
        const CPtr<CLink> link = New<CLink>();
        // The chain grows at the front: the new link becomes first and takes the former first as
        // its successor. A length of 0 gives null.
        link->Next = std::exchange(first, link);
    }
    return first;
}

// Only the first link names its class; the later ones refer to it as class 0, and the last byte is
// the null successor. For 3 links that is one new class, two references and a 0. The length must
// be at least 1.
CBytes chainBytes(int length)
{
    CBytes bytes = CBytes().NewClass("Link");
    for (int i = 1; i < length; ++i) {
        bytes.KnownClass(0);
    }
    return bytes.Byte(0);
}

template<class T>
void expectForm(const T& value, const std::string& bytes)
{
    EXPECT_EQ(ToBytes(value), bytes);
    EXPECT_TRUE(FromBytes<T>(bytes) == value);
}

} // namespace

TEST(Archive, ValuesHaveTheirDocumentedBytes)
{
    using namespace std::string_literals;
    expectForm(0x01020304, "\4\3\2\1");
    // The suffix s keeps the zero bytes, at which a plain literal would end.
    expectForm(1.0, "\0\0\0\0\0\0\xF0\x3F"s);
    expectForm(true, "\1");
    // The length counts UTF-8 bytes, not characters: 1 + 2 + 4 = 7.
    expectForm(CUnicodeString(L"a\u00E9\U0001F600"), "\7a\xC3\xA9\xF0\x9F\x98\x80");
    expectForm(CArray<int>{5, -1}, "\2\0\0\0\5\0\0\0\xFF\xFF\xFF\xFF"s);
    // Two words of 32 bits follow their count: element 0 is bit 0 of the first word (1), element
    // 33 is bit 1 of the second (2).
    expectForm(CDynamicBitSet{0, 33}, CBytes().Int(2).Int(1).Int(2));
    // The entries are stored in the order of their keys, whatever the order of insertion.
    expectForm(CMap<CUnicodeString, int>{{L"b", 2}, {L"c", 3}, {L"a", 1}},
        CBytes().Int(3).String("a").Int(1).String("b").Int(2).String("c").Int(3));

    // Up to 254 one byte is enough. The byte 0xFF announces a full int, so 255 itself and negative
    // values take five bytes.
    for (const auto& form : {std::pair{254, "\xFE"s}, {255, "\xFF\xFF\0\0\0"s}, {-1, "\xFF\xFF\xFF\xFF\xFF"s}}) {
        EXPECT_EQ(StoreBytes([&](CArchive& archive) { archive.WriteSmallValue(form.first); }), form.second);
        LoadBytes(form.second, [&](CArchive& archive) { EXPECT_EQ(archive.ReadSmallValue(), form.first); });
    }
}

TEST(Archive, DataLargerThanTheBufferSurvives)
{
    CArray<CArray<double>> rows;
    // Rows of 511 and 512 doubles take 4088 and 4096 bytes, and an empty row lies between large
    // ones. Each size has its own value, so a shifted row would show.
    for (const int size : {1, 511, 512, 0, 3000, 7}) {
        rows.Add(CArray<double>(size, size + 0.5));
    }
    EXPECT_EQ(FromBytes<CArray<CArray<double>>>(ToBytes(rows)), rows);
}

TEST(Archive, DamagedValuesAreRefused)
{
    EXPECT_ERROR(BadArchive, FromBytes<bool>("\2"));
    EXPECT_ERROR(BadArchive, FromBytes<int>("\1\2\3"));
    // C0 80 is an overlong form of the character 0, which UTF-8 forbids.
    EXPECT_ERROR(BadArchive, FromBytes<CUnicodeString>("\2\xC0\x80"));
    EXPECT_ERROR(BadArchive, FromBytes<CUnicodeString>(CBytes().Small(-1)));
    EXPECT_ERROR(BadArchive, FromBytes<CArray<int>>(CBytes().Int(-1)));
    EXPECT_ERROR(BadArchive, FromBytes<CArray<int>>(CBytes().Int(2).Int(1)));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<CLink>>(CBytes().NewClass("Nobody")));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<CLink>>(CBytes().NewClass("Stranger")));
    // A reference to class 0 needs a class that was named earlier in the archive.
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<CLink>>(CBytes().KnownClass(0)));
    EXPECT_INTERNAL_ERROR(ToBytes(CUnicodeString(L"\xD800")));
}

TEST(Archive, VersionsOutsideTheRangeAreRefusedUnlessAskedFor)
{
    for (const int version : {-1, 1, 2, 3, 4}) {
        const CBytes bytes = CBytes().Small(version);
        // The arguments are the current version and the oldest one accepted, so 2 and 3 load while
        // -1, 1 and 4 are refused.
        EXPECT_ERROR(version == 2 || version == 3 ? "" : BadArchive,
            LoadBytes(bytes, [&](CArchive& archive) { EXPECT_EQ(archive.SerializeVersion(3, 2), version); }));
        LoadBytes(bytes, [&](CArchive& archive) { EXPECT_EQ(archive.SerializeAnyVersion(3), version); });
    }
}

TEST(Archive, PointerArraysNeedConsecutiveIndices)
{
    // The count comes first, then pairs of index and value, and an index equal to the count closes
    // the list.
    const CBytes good = CBytes().Int(2).Int(0).Int(70).Int(1).Int(80).Int(2);
    const auto array = FromBytes<CPointerArray<int>>(good);
    EXPECT_THAT(std::vector({*array[0], *array[1]}), testing::ElementsAre(70, 80));
    EXPECT_EQ(ToBytes(array), good.Get());

    EXPECT_ERROR(BadArchive, FromBytes<CPointerArray<int>>(CBytes().Int(2).Int(1).Int(80).Int(2)));
    EXPECT_ERROR(BadArchive, FromBytes<CPointerArray<int>>(CBytes().Int(2).Int(0).Int(70).Int(0).Int(80).Int(2)));
    EXPECT_ERROR(BadArchive, FromBytes<CPointerArray<int>>(CBytes().Int(2).Int(0).Int(70).Int(2)));
}

TEST(Archive, ObjectsNestUpToTheLimitAndNameTheirClassOnce)
{
    EXPECT_EQ(ToBytes(makeChain(1000)), chainBytes(1000).Get());
    EXPECT_EQ(ToBytes(FromBytes<CPtr<CLink>>(chainBytes(1000))), chainBytes(1000).Get());
    EXPECT_ERROR(BadArchive, ToBytes(makeChain(1001)));
    // The depth has to be checked while loading, long before the 100'000 levels could use up the
    // stack. The message shortens the path to three links at either end.
    EXPECT_EQ(ErrorTextOf([] { FromBytes<CPtr<CLink>>(chainBytes(100'000)); }),
        "The archive memory is damaged. Reason: objects nest deeper than 1000 (at byte 1006), "
        "in Link, in Link, in Link, ..., in Link, in Link, in Link");
}

TEST(ObjectFactory, CreatesByEitherNameWhileTheClassIsRegistered)
{
    EXPECT_EQ(GetObjectClassName(*CreateObject<CLink>(L"OldLink")), L"Link");
    EXPECT_ERROR("InternalError Errors 154", CreateObject<CLink>(L"Stranger"));
    EXPECT_INTERNAL_ERROR(RegisterClass<CLink>(L"Another"));

    struct CGuest : CStranger {};
    {
        // The registration object owns both names; they are gone when the block ends.
        const auto registration = RegisterClass<CGuest>(L"Guest", L"OldGuest");
        EXPECT_TRUE(IsRegisteredClassName(L"OldGuest"));
    }
    EXPECT_INTERNAL_ERROR(DoCreateObject(L"Guest"));
    EXPECT_INTERNAL_ERROR(DoCreateObject(L"OldGuest"));
}

TEST(ObjectFactory, ADuplicateSharesNothing)
{
    const CPtr<CLink> chain = makeChain(2);
    const CPtr<CLink> copy = CheckCast<CLink>(DuplicateObject(*chain));
    EXPECT_EQ(ToBytes(copy), chainBytes(2).Get());
    // Equal bytes alone would allow a shared successor, so the pointers are compared too.
    EXPECT_NE(copy->Next, chain->Next);
}

} // namespace Testing
