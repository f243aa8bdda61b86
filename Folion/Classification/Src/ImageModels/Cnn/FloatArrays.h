#pragma once

// The row arithmetic of the module's own network, in two forms. The scalar form computes exactly `count` values in
// ascending order. The vector form computes ceil(count / 4) groups of four values, reading and writing whole groups,
// so the arrays must hold that many; the network's matrices do when they are made for it. A result may be the first
// operand; otherwise the arrays must not overlap.
namespace Folion {

void AddFloatArrays(const float* a, const float* b, int count, float* result, bool isSseProhibited);
void SubtractFloatArrays(const float* a, const float* b, int count, float* result, bool isSseProhibited);
void MultiplyFloatArray(float* values, int count, float factor, bool isSseProhibited);

// Turns the cells of a row into running sums: cell x += cell x - 1, for x from 1 up. A cell is `stride` values,
// which the vector form needs to be a multiple of four.
void AccumulateCells(float* row, int cellsCount, int stride, bool isSseProhibited);

} // namespace Folion
