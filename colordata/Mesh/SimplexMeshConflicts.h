// Which facets a new patch may be in conflict with, found without testing
// every facet. Patches go in by index, so each simplex's circumsphere waits
// with the first patch still to come that lies in it (by the very test the
// insertion makes); when that patch comes, the facets holding the sphere are
// its candidates, and a sphere that outlives the insertion waits for the next
// such patch. The first patch in a sphere is found in a k-d tree of the patch
// colours whose nodes know the first patch below them still to come.
#pragma once
#include <cstdint>
#include <vector>

#include "colordata/Mesh/SimplexMesh.h"

struct SimplexFacetRef {
    SimplexFacet* facet;
    uint32_t serial;  // the facet's serial when entered: it is stale once they differ
};

class SimplexConflicts {
public:
    // For the mesh's dimension, with no sphere.
    void Init(const SimplexMesh* mesh);
    // The patches that will be inserted (true in inserted); then the spheres
    // entered so far wait for the first of them in each.
    void Index(const std::vector<bool>& inserted);
    // Enters the sphere of one new simplex, which its d + 1 facets hold; it
    // is placed by Placed.
    void Add(SimplexFacet* const* facets, const double* centre, double radiusSquared);
    // Every facet still in the mesh holding a sphere that waits for the
    // patch and not yet marked with this pass: it is marked and appended.
    void Collect(int patch, uint32_t pass, std::vector<SimplexFacet*>& out);
    // After the patch's insertion: its spheres still held and the new ones
    // wait for the first later patch in them.
    void Placed(int patch);

private:
    struct Node {
        int first, last;  // its patches: order_[first .. last - 1]
        int left, right;  // its children; -1 for a leaf
        int parent;
        int next;         // the first patch below it still to come
    };

    bool Held(uint32_t sphere) const;
    int Split(int first, int last, int parent);
    void Inserted(int patch);
    int FirstInside(uint32_t sphere) const;
    void Search(int node, uint32_t sphere, double limit, int& best) const;

    const SimplexMesh* mesh_ = nullptr;
    int dimension_ = 0;
    std::vector<uint8_t> toCome_;  // per patch
    std::vector<int> order_;
    std::vector<double> ordered_;  // the colours of order_, one after the other
    std::vector<int> leafOf_;  // per patch
    std::vector<Node> nodes_;
    // Per node: the box of its patches' colours, its low corner then its
    // high one.
    std::vector<double> box_;
    // Per sphere: its d + 1 facets, centre and squared radius.
    std::vector<SimplexFacetRef> members_;
    std::vector<double> centres_;
    std::vector<double> radiusSquared_;
    std::vector<std::vector<uint32_t>> waiting_;  // per patch
    std::vector<uint32_t> current_;               // the inserted patch's spheres
    std::vector<uint32_t> fresh_;                 // made by its insertion
    std::vector<uint32_t> unused_;                // spheres no patch waits for
};
