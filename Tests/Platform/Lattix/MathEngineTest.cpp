/*
 * Runs a chain of vector operations on engine memory and checks how dense and sparse float vectors
 * are stored and read.
 */
#include "TestSupport.h"

#include <Lattix/FloatVector.h>
#include <Lattix/MathEngine.h>

namespace Testing {

using namespace Lattix;
using testing::ElementsAre;

TEST(MathEngine, ComputesOnItsBuffers)
{
    IMathEngine& engine = GetDefaultCpuMathEngine();
    const CFloatBuffer values(engine, 4);
    const CFloatStackBuffer work(engine, 3);
    engine.CopyFromHost(values.Handle(), std::vector<float>{1, 2, 3, -0.5});
    const CFloatHandle x = values.Handle();
    // The factor is read from engine memory: the fourth element, -0.5, lies just past the three
    // that the operations treat as x.
    const CFloatHandle factor = x + 3;
    const CFloatHandle y = work.Handle();

    engine.VectorFill(y, 10, 3);
    engine.VectorSub(y, x, y, 3);                    // 9 8 7
    engine.CleanUp();                                // Scratch memory that is in use stays.
    engine.VectorMultiplyAndAdd(x, y, y, 3, factor); // -3.5 -2 -0.5
    engine.VectorMultiply(y, y, 3, factor);          // 1.75 1 0.25
    // Adds two elements only, so the third stays 0.25: 1 + 1.75, 2 + 1, 0.25.
    engine.VectorAdd(x, y, y, 2);

    std::vector<float> result(3);
    engine.CopyToHost(result, y);
    EXPECT_THAT(result, ElementsAre(2.75, 3, 0.25));
    // The size in bytes overflows size_t and must not wrap to a small allocation.
    EXPECT_THROW(CFloatBuffer(engine, SIZE_MAX / 2), std::bad_alloc);
}

TEST(LattixVectors, DenseVectorsAreStoredAsDoubles)
{
    const CBytes bytes = CBytes().Small(2).Double(1.5).Double(-2);
    EXPECT_EQ(ToBytes(CFloatVector{1.5, -2}), bytes.Get());
    EXPECT_EQ(FromBytes<CFloatVector>(bytes), (CFloatVector{1.5, -2}));
    // A null vector is stored as -1 in place of a length; other negative lengths are refused.
    EXPECT_EQ(ToBytes(CFloatVector()), CBytes().Small(-1).Get());
    EXPECT_TRUE(FromBytes<CFloatVector>(CBytes().Small(-1)).IsNull());
    EXPECT_ERROR(BadArchive, FromBytes<CFloatVector>(CBytes().Small(-2)));
}

TEST(LattixVectors, SparseVectorsKeepTheirElementsInOrder)
{
    CSparseFloatVector vector;
    vector.SetAt(7, 1);
    vector.SetAt(2, 5);
    // Replaces the 1 at index 7, so the count stays 2.
    vector.SetAt(7, 3);
    EXPECT_EQ(vector.NumberOfElements(), 2);
    EXPECT_THAT(std::vector({vector.GetValue(2), vector.GetValue(3), vector.GetValue(7)}), ElementsAre(5, 0, 3));
}

} // namespace Testing
