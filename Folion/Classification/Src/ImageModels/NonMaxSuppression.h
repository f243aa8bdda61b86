#pragma once

#include <Folion/ImageModels/ObjectsOnImageLocator.h>

// The thinning of a locator's objects by their overlap.
namespace Folion::NonMaxSuppression {

// Sorts the objects by quality, best first, and removes those at the worst quality and each one whose intersection
// over union with a better object that stays is above the threshold, whatever their classes; the others keep their
// order. The order among equal qualities is not fixed, but the same objects always come out alike. An object is only
// compared with the kept ones that share a cell of a grid with it, so that boxes small beside the page cost about
// their number; below 0 every pair overlaps enough, from 1 on none does.
void Suppress(CArray<CLocatedObject>& objects, double threshold);

// The same by comparing each kept object with every later one: the plain form, which the other must match.
void SuppressPairwise(CArray<CLocatedObject>& objects, double threshold);

} // namespace Folion::NonMaxSuppression
