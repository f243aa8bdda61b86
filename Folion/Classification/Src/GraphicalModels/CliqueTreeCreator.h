#pragma once

#include "CliqueTree.h"

#include <memory>

namespace Folion {

// Turns factors into a clique tree with the junction-tree property, by variable elimination: the variable of
// smallest current degree in the moral graph goes first (the first of equal ones by the queue's rules), its clique
// is the union of the domains that hold it, and that clique is linked to the cliques whose domains it consumed.
// Cliques contained in a neighbour are merged away, and each factor is multiplied into the first clique that covers
// it. Factors that share no variable give a forest. Work and memory grow with the sizes of the domains, not with
// the square of their number. A factor without variables is an internal error.
class CCliqueTreeCreator {
public:
    explicit CCliqueTreeCreator(const CArray<CFactor>& factors) : factors(factors) {}

    // A new finalized tree with its initial potentials.
    std::unique_ptr<CCliqueTree> Create();

private:
    const CArray<CFactor>& factors;
};

} // namespace Folion
