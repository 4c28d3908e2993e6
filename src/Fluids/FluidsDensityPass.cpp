#include "Fluids/Fluids.h"

#include "Utilities/Logger.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Candidates are searched eight entries at a time where the processor has
// AVX2; the build itself targets no more than SSE2.
#if defined(__SSE2__) && defined(__GNUC__)
#define FLUIDS_WIDE_COLLECT 1
#include <immintrin.h>
#endif

using RururuvoConstants::FluidDescription;
using RururuvoConstants::FluidDescriptions;
using RururuvoConstants::NUM_FLUID_TYPES;
using Torvane::FluidParticle;
using Torvane::FluidParticleSet;
using Torvane::Logger;
using Torvane::Vector2;

namespace Rururuvo {

bool Fluids::sWideSearch = true;

namespace {

#if defined(__SSE2__)
// For each 4-bit mask, the positions of its set bits, lowest first.
alignas(16) const int32_t kCompress[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
    {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0}, {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3},
};
const uint8_t kBitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
#endif

#if defined(FLUIDS_WIDE_COLLECT)
// For each 8-bit mask, the positions of its set bits, lowest first.
struct CompressTable {
    alignas(64) uint8_t lanes[256][8];
};
constexpr CompressTable makeCompressTable()
{
    CompressTable table{};
    for (int mask = 0; mask < 256; ++mask) {
        int count = 0;
        for (uint8_t lane = 0; lane < 8; ++lane) {
            if (mask & (1 << lane))
                table.lanes[mask][count++] = lane;
        }
    }
    return table;
}
constexpr CompressTable kCompress8 = makeCompressTable();

bool haveWideCollect()
{
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return have;
}
#endif

} // namespace

// Step 3: densities, pairs, contacts and heat. The values it reads per kind
// are gathered once; the contact rules come from the global table, the rest
// from this level's copies.
struct Fluids::DensityPass {
    explicit DensityPass(Fluids& owner);

    // Pairs, contacts and heat of slot i of kind k with every particle it
    // visits; false once the pair array is full, which ends the pass.
    bool scan(int k, unsigned int i);

    // Fills the candidate buffer with the entries that (k, i) visits and that
    // lie within the interaction radius, in visit order: cell `slot` of the
    // neighbour list from entry `from` on, then the cells after it. Returns
    // their count.
    uint32_t gather(const NeighborList& around, int slot, uint32_t from, int32_t selfRank, const Vector2& position,
                    float radiusSqr);
    // The same for the whole neighbour list of `cell`, while the grid is
    // as built: three column ranges rather than nine cells.
    uint32_t gatherAll(int32_t cell, int32_t selfRank, const Vector2& position, float radiusSqr);
#if defined(FLUIDS_WIDE_COLLECT)
    // gatherAll eight entries at a time; only where the processor has AVX2.
    // With `kRanksPastKind`, also sets `highest` to highestRank(count);
    // without, leaves it alone. No FMA: the squared distances must stay a
    // separate multiply and add.
    template <bool kRanksPastKind>
    __attribute__((target("avx2,popcnt"), always_inline)) inline uint32_t gatherAllWide(int32_t cell,
                                                                                       int32_t selfRank,
                                                                                       Vector2 position,
                                                                                       float radiusSqr,
                                                                                       int32_t& highest);
#endif
    // The highest visit rank among the first `count` candidates, or 0.
    int32_t highestRank(uint32_t count) const
    {
        const int32_t* ranks = grid.ranks();
        int32_t highest = 0;
        for (uint32_t c = 0; c < count; ++c)
            highest = std::max(highest, ranks[candidates[c]]);
        return highest;
    }

    // Appends the candidates among entries begin to end - 1. Branch-free, as
    // these tests mostly fail.
    uint32_t collect(uint32_t begin, uint32_t end, uint32_t count, int32_t selfRank, const Vector2& position,
                     float radiusSqr)
    {
        const float* xs = grid.xs();
        const float* ys = grid.ys();
        const int32_t* ranks = grid.ranks();
        // A local copy: the stores below may alias any member.
        uint32_t* const out = candidates;
#if defined(__SSE2__)
        // Four entries at a time; the grid's padding makes reading up to
        // three past the end safe, and those are masked off.
        const __m128 px = _mm_set1_ps(position.x);
        const __m128 py = _mm_set1_ps(position.y);
        const __m128 radius = _mm_set1_ps(radiusSqr);
        const __m128i self = _mm_set1_epi32(selfRank);
        for (uint32_t n = begin; n < end; n += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + n), px);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + n), py);
            const __m128 s = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128i later = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ranks + n)), self);
            // Not (s >= radius), as in the scalar form.
            int mask = _mm_movemask_ps(_mm_and_ps(_mm_cmpnge_ps(s, radius), _mm_castsi128_ps(later)));
            if (end - n < 4)
                mask &= (1 << (end - n)) - 1;
            const __m128i picked = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(n)),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(kCompress[mask])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), picked);
            count += static_cast<uint32_t>(kBitCount[mask]);
        }
#else
        for (uint32_t n = begin; n < end; ++n) {
            const Vector2 d = Vector2(xs[n], ys[n]) - position;
            const float s = d.dot(d);
            out[count] = n;
            count += static_cast<uint32_t>((ranks[n] > selfRank) & !(s >= radiusSqr));
        }
#endif
        return count;
    }

    // Distance, proximity and unit normal of one candidate, in the order
    // they have in a pair, so that one copy moves them.
    struct alignas(16) Measure {
        float distance;
        float proximity;
        float nx;
        float ny;
    };
    struct Measures {
        Measure of[4];
    };
    // Those of the four candidates m[0] to m[3]. Returns a bit per
    // candidate whose distance is not above 1e-6.
    inline int measure(const uint32_t* m, const Vector2& position, Measures& out) const;

    // Writes the pairs of one particle: the fields they share are set up
    // once, each pair adds its b and its measures.
    class PairWriter {
    public:
        PairWriter(const ParticleDescription& a, const FluidDescription& desc)
        {
#if defined(__SSE2__)
            // Built in registers: a struct written field by field and read
            // back 16 bytes at once would stall the read.
            head = _mm_setr_epi32(a.fluidType, a.index, a.check, 0);
            middle = _mm_castps_si128(_mm_setr_ps(desc.stiffness, desc.nearStiffness, desc.restDensity, 0.0f));
#else
            shared = ParticlePair{};
            shared.a = a;
            shared.stiffness = desc.stiffness;
            shared.nearStiffness = desc.nearStiffness;
            shared.restDensity = desc.restDensity;
#endif
        }

        // b must be a scan grid handle: the grid's padding makes the bytes
        // after the last one readable.
        void write(ParticlePair& pair, const ParticleDescription* b, const Measure& measure) const
        {
#if defined(__SSE2__)
            static_assert(offsetof(ParticlePair, b) == offsetof(ParticlePair, a) + 12 &&
                              offsetof(ParticlePair, stiffness) == offsetof(ParticlePair, b) + 12 &&
                              offsetof(ParticlePair, distance) == offsetof(ParticlePair, stiffness) + 12 &&
                              offsetof(ParticlePair, proximity) == offsetof(ParticlePair, distance) + 4 &&
                              offsetof(ParticlePair, normal) == offsetof(ParticlePair, distance) + 8 &&
                              sizeof(ParticlePair) == offsetof(ParticlePair, distance) + 16,
                          "a pair is written as four overlapping 16-byte blocks");
            // Four 16-byte stores in field order, each overwriting the tail of
            // the one before.
            char* const bytes = reinterpret_cast<char*>(&pair);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + offsetof(ParticlePair, a)), head);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + offsetof(ParticlePair, b)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + offsetof(ParticlePair, stiffness)), middle);
            _mm_storeu_ps(reinterpret_cast<float*>(bytes + offsetof(ParticlePair, distance)),
                          _mm_load_ps(&measure.distance));
#else
            pair = shared;
            pair.b = *b;
            pair.distance = measure.distance;
            pair.proximity = measure.proximity;
            pair.normal = Vector2(measure.nx, measure.ny);
#endif
        }

    private:
#if defined(__SSE2__)
        // Bytes from a on, and from stiffness on, of every pair.
        __m128i head;
        __m128i middle;
#else
        ParticlePair shared;
#endif
    };

    // Where the walks record pairs. The pair count stays here, in a
    // register, while walks run (nothing else writes pairs meanwhile) and
    // goes back to the store with `finish`.
    struct PairOutput {
        explicit PairOutput(DensityPass& pass)
            : pairArray(pass.fluids.mPairs.data()), pairRecords(pass.fluids.mPairRecords.data()),
              handles(pass.grid.handles()), records(pass.grid.records()), pairCount(pass.fluids.mPairCount)
        {
        }
        void finish(Fluids& fluids) const { fluids.mPairCount = pairCount; }

        ParticlePair* const pairArray;
        FluidParticle** const pairRecords;
        const ParticleDescription* const handles;
        FluidParticle* const* const records;
        uint32_t pairCount;
    };

    // One particle's pairs as its walk records them. i's own sums stay
    // here until `store`: no other particle of the walk is i.
    struct PairSink {
        PairSink(PairOutput& output, FluidParticle& i, const ParticleDescription& self, const FluidDescription& desc)
            : out(output), pi(i), writer(self, desc), density(i.mDensity), nearDensity(i.mNearDensity)
        {
        }

        // Records i's pair with entry m and adds its share to both densities.
        __attribute__((always_inline)) void add(uint32_t m, const Measure& measured)
        {
            const float q = measured.proximity;
            FluidParticle& pj = *out.records[m];
            out.pairRecords[2 * out.pairCount] = &pi;
            out.pairRecords[2 * out.pairCount + 1] = &pj;
            writer.write(out.pairArray[out.pairCount++], out.handles + m, measured);
            const float q2 = q * q;
            const float q3 = q2 * q;
            density += q2;
            nearDensity += q3;
            pj.mDensity += q2;
            pj.mNearDensity += q3;
        }

        // i's sums back to i.
        void storeDensities() const
        {
            pi.mDensity = density;
            pi.mNearDensity = nearDensity;
        }
        // Before anything else may read i's densities or the pair count.
        void store(Fluids& fluids) const
        {
            storeDensities();
            out.finish(fluids);
        }
        // After something else changed i's densities.
        void reload()
        {
            density = pi.mDensity;
            nearDensity = pi.mNearDensity;
        }

        PairOutput& out;
        FluidParticle& pi;
        const PairWriter writer;
        float density;
        float nearDensity;
    };

    // The walk of a particle none of whose candidates can have a contact:
    // all are of its own kind, which has no same-kind contacts. Only pairs
    // and densities; false once the pair array is full.
    // Inlined into both walks that call it, so that the wide one keeps it
    // in its own instruction set.
    // Leaves the pair count in `out`.
    __attribute__((always_inline)) inline bool pairsOnly(PairOutput& out, FluidParticle& pi,
                                                         const ParticleDescription& self, const FluidDescription& desc,
                                                         const Vector2& position, const uint32_t* found,
                                                         uint32_t count);
#if defined(FLUIDS_WIDE_COLLECT)
    // The start of scan while the grid is as built, compiled for AVX2 as
    // one piece: gathers eight entries at a time and, when every candidate
    // is of i's kind and that kind has no same-kind contacts, walks them (1
    // or 0: scan's answer). Otherwise returns -1 with the candidates
    // gathered for scan's contact walk.
    // `kRanksPastKind`: whether particles of kinds after k exist, whose
    // ranks the candidates may hold.
    template <bool kRanksPastKind>
    __attribute__((target("avx2,popcnt"), always_inline)) inline int scanWide(PairOutput& out, int k,
                                                                              unsigned int i, uint32_t& count);
    // gatherAllWide for callers built for the baseline instruction set.
    __attribute__((target("avx2,popcnt"))) uint32_t gatherWide(int32_t cell, int32_t selfRank, Vector2 position,
                                                               float radiusSqr, int32_t& highest)
    {
        return gatherAllWide<true>(cell, selfRank, position, radiusSqr, highest);
    }
    // The pass over kind k's slots from slot i on, gravity included, as one
    // AVX2 loop while every walk is pairs only (which edits no list).
    // Returns 1 at the end of the kind, 0 when the pair array filled at
    // slot i, -1 when slot i (gravity given) needs scan's contact walk.
    __attribute__((target("avx2,popcnt"))) int walkKindWide(int k, unsigned int& i, const Vector2& gravity,
                                                            float gravityScale);
    template <bool kRanksPastKind>
    __attribute__((target("avx2,popcnt"), always_inline)) inline int walkKindWideAs(int k, unsigned int& i,
                                                                                    const Vector2& gravity,
                                                                                    float gravityScale);
#endif

    // The neighbour-list slot whose cell holds entry m.
    int slotOf(const NeighborList& around, uint32_t m) const
    {
        int slot = 0;
        while (slot + 1 < around.count && !(m < grid.end(around.cells[slot])))
            ++slot;
        return slot;
    }

    Fluids& fluids;
    const FluidsScanGrid& grid;
    uint32_t* candidates;
    FluidParticle* pools[NUM_FLUID_TYPES];
    const FluidDescription* descriptions[NUM_FLUID_TYPES];
    bool sameKindContact[NUM_FLUID_TYPES];
    bool contactAtAnyDistance[NUM_FLUID_TYPES];
    float cellSize;
    float collisionDistance;
    // gatherAllWide stands in for gatherAll.
    bool wide = false;
};

uint32_t Fluids::DensityPass::gatherAll(int32_t cell, int32_t selfRank, const Vector2& position, float radiusSqr)
{
    const FluidsScanGrid::ColumnRuns& runs = grid.columnRuns(cell);
    uint32_t count = 0;
    uint32_t runBegin = grid.begin(runs.first[0]);
    uint32_t runEnd = grid.end(runs.last[0]);
    for (int c = 1; c < runs.count; ++c) {
        const uint32_t begin = grid.begin(runs.first[c]);
        if (begin != runEnd) {
            count = collect(runBegin, runEnd, count, selfRank, position, radiusSqr);
            runBegin = begin;
        }
        runEnd = grid.end(runs.last[c]);
    }
    return collect(runBegin, runEnd, count, selfRank, position, radiusSqr);
}

#if defined(FLUIDS_WIDE_COLLECT)
template <bool kRanksPastKind>
inline uint32_t Fluids::DensityPass::gatherAllWide(int32_t cell, int32_t selfRank, Vector2 position,
                                                   float radiusSqr, int32_t& highest)
{
    // Column by column; ranges that happen to follow each other are walked
    // apart, which changes nothing but the count of blocks.
    const FluidsScanGrid::ColumnRuns& runs = grid.columnRuns(cell);
    const float* xs = grid.xs();
    const float* ys = grid.ys();
    const int32_t* ranks = grid.ranks();
    uint32_t* const out = candidates;
    const __m256 px = _mm256_set1_ps(position.x);
    const __m256 py = _mm256_set1_ps(position.y);
    const __m256 radius = _mm256_set1_ps(radiusSqr);
    const __m256i self = _mm256_set1_epi32(selfRank);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane by lane, the highest rank of the entries taken; ranks are not negative.
    __m256i highestLanes = _mm256_setzero_si256();
    uint32_t count = 0;
    for (int r = 0; r < runs.count; ++r) {
        const uint32_t begin = grid.begin(runs.first[r]);
        const uint32_t end = grid.end(runs.last[r]);
        // Entry numbers stay far below 2^31, so the signed compare holds.
        const __m256i last = _mm256_set1_epi32(static_cast<int>(end));
        __m256i entries = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(begin)), lanes);
        // The grid's padding makes reading up to seven past the end safe;
        // those lanes are masked off.
        for (uint32_t n = begin; n < end; n += 8) {
            const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(xs + n), px);
            const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(ys + n), py);
            const __m256 s = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
            const __m256i rank = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ranks + n));
            const __m256i later = _mm256_cmpgt_epi32(rank, self);
            const __m256i inside = _mm256_cmpgt_epi32(last, entries);
            // Not (s >= radius), as in the scalar form.
            const __m256 taken = _mm256_and_ps(_mm256_cmp_ps(s, radius, _CMP_NGE_UQ),
                                               _mm256_castsi256_ps(_mm256_and_si256(later, inside)));
            if (kRanksPastKind)
                highestLanes = _mm256_max_epi32(highestLanes, _mm256_and_si256(rank, _mm256_castps_si256(taken)));
            const int mask = _mm256_movemask_ps(taken);
            const __m256i order = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompress8.lanes[mask])));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_permutevar8x32_epi32(entries, order));
            count += static_cast<uint32_t>(__builtin_popcount(static_cast<unsigned int>(mask)));
            entries = _mm256_add_epi32(entries, _mm256_set1_epi32(8));
        }
    }
    if (kRanksPastKind) {
        __m128i half =
            _mm_max_epi32(_mm256_castsi256_si128(highestLanes), _mm256_extracti128_si256(highestLanes, 1));
        half = _mm_max_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
        half = _mm_max_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
        highest = _mm_cvtsi128_si32(half);
    }
    return count;
}
#endif

Fluids::DensityPass::DensityPass(Fluids& owner)
    : fluids(owner), grid(owner.mScanGrid), cellSize(owner.mCellSize), collisionDistance(owner.mCollisionDistance)
{
    owner._poolPointers(pools);
    owner.mPairRecords.resize(2 * MAX_PAIRS);
    // A block of up to eight candidates is stored whole, whatever it holds.
    owner.mCandidates.resize(grid.size() + FluidsScanGrid::PADDING);
    // Measured four at a time: what lies past the last candidate must name an entry.
    std::fill(owner.mCandidates.begin(), owner.mCandidates.end(), 0u);
    candidates = owner.mCandidates.data();
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        descriptions[type] = &owner.mFluids[static_cast<size_t>(type)].description;
        sameKindContact[type] = FluidDescriptions[type].sameKindContact;
        contactAtAnyDistance[type] = FluidDescriptions[type].contactAtAnyDistance;
    }
#if defined(FLUIDS_WIDE_COLLECT)
    wide = sWideSearch && haveWideCollect();
#endif
}

uint32_t Fluids::DensityPass::gather(const NeighborList& around, int slot, uint32_t from, int32_t selfRank,
                                     const Vector2& position, float radiusSqr)
{
    // Cells that follow each other in the scan grid are walked as one run.
    uint32_t count = 0;
    uint32_t runBegin = from;
    uint32_t runEnd = grid.end(around.cells[slot]);
    for (int c = slot + 1; c < around.count; ++c) {
        const int32_t cell = around.cells[c];
        if (grid.begin(cell) != runEnd) {
            count = collect(runBegin, runEnd, count, selfRank, position, radiusSqr);
            runBegin = grid.begin(cell);
        }
        runEnd = grid.end(cell);
    }
    return collect(runBegin, runEnd, count, selfRank, position, radiusSqr);
}

inline int Fluids::DensityPass::measure(const uint32_t* m, const Vector2& position, Measures& out) const
{
    // Entries past the candidate count are padding or candidates of
    // another particle: valid entries, measured and then ignored.
    const float* xs = grid.xs();
    const float* ys = grid.ys();
#if defined(__SSE2__)
    // Lane by lane the same operations as the scalar form, so the same bits.
    const __m128 dx = _mm_sub_ps(_mm_setr_ps(xs[m[0]], xs[m[1]], xs[m[2]], xs[m[3]]), _mm_set1_ps(position.x));
    const __m128 dy = _mm_sub_ps(_mm_setr_ps(ys[m[0]], ys[m[1]], ys[m[2]], ys[m[3]]), _mm_set1_ps(position.y));
    const __m128 s = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    const __m128i one = _mm_set1_epi32(kOneBits);
    __m128 r = _mm_castsi128_ps(_mm_add_epi32(_mm_srai_epi32(_mm_sub_epi32(_mm_castps_si128(s), one), 1), one));
    const __m128 apart = _mm_cmpgt_ps(r, _mm_set1_ps(1e-8f));
    __m128 nx = _mm_or_ps(_mm_and_ps(apart, _mm_div_ps(dx, r)), _mm_andnot_ps(apart, dx));
    __m128 ny = _mm_or_ps(_mm_and_ps(apart, _mm_div_ps(dy, r)), _mm_andnot_ps(apart, dy));
    __m128 q = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(r, _mm_set1_ps(cellSize)));
    const int close = _mm_movemask_ps(_mm_cmpngt_ps(r, _mm_set1_ps(1e-6f)));
    // Candidate by candidate.
    _MM_TRANSPOSE4_PS(r, q, nx, ny);
    _mm_store_ps(&out.of[0].distance, r);
    _mm_store_ps(&out.of[1].distance, q);
    _mm_store_ps(&out.of[2].distance, nx);
    _mm_store_ps(&out.of[3].distance, ny);
    return close;
#else
    int close = 0;
    for (int t = 0; t < 4; ++t) {
        const Vector2 d = Vector2(xs[m[t]], ys[m[t]]) - position;
        const float r = approximateDistance(d.dot(d));
        const Vector2 normal = r > 1e-8f ? d / r : d;
        out.of[t].distance = r;
        out.of[t].nx = normal.x;
        out.of[t].ny = normal.y;
        out.of[t].proximity = 1.0f - r / cellSize;
        close |= static_cast<int>(!(r > 1e-6f)) << t;
    }
    return close;
#endif
}

inline bool Fluids::DensityPass::pairsOnly(PairOutput& out, FluidParticle& pi, const ParticleDescription& self,
                                           const FluidDescription& desc, const Vector2& position,
                                           const uint32_t* found, uint32_t count)
{
    PairSink sink(out, pi, self, desc);
    Measures measures;
    if (out.pairCount + count <= MAX_PAIRS) {
        // Room for every candidate: no cap to watch, four at a time.
        for (uint32_t c = 0; c < count; c += 4) {
            const uint32_t inBlock = std::min(count - c, 4u);
            const int close = measure(found + c, position, measures) & ((1 << inBlock) - 1);
            if (close != 0) {
                for (uint32_t t = 0; t < inBlock; ++t) {
                    if (close & (1 << t))
                        Logger::printf("QLH", Logger::SEVERITY_DEBUG, "zero dist!\n");
                }
            }
            for (uint32_t t = 0; t < inBlock; ++t)
                sink.add(found[c + t], measures.of[t]);
        }
        sink.storeDensities();
        return true;
    }
    bool open = true;
    // One loop over the candidates, measuring at every fourth: its exit is
    // the one branch that depends on the count.
    for (uint32_t c = 0; c < count; ++c) {
        const uint32_t t = c & 3u;
        if (t == 0)
            measure(found + c, position, measures);
        const Measure& measured = measures.of[t];
        if (!(measured.distance > 1e-6f))
            Logger::printf("QLH", Logger::SEVERITY_DEBUG, "zero dist!\n");
        if (out.pairCount >= MAX_PAIRS) {
            open = false;
            break;
        }
        sink.add(found[c], measured);
    }
    sink.storeDensities();
    return open;
}

#if defined(FLUIDS_WIDE_COLLECT)
template <bool kRanksPastKind>
inline int Fluids::DensityPass::scanWide(PairOutput& out, int k, unsigned int i, uint32_t& count)
{
    FluidParticle& pi = pools[k][i];
    const Vector2 position = pi.mPos;
    int32_t highest = 0;
    count = gatherAllWide<kRanksPastKind>(pi.mCellIndex, grid.visitRank(k, static_cast<int32_t>(i)), position,
                                          descriptions[k]->interactionRadiusSqr, highest);
    // Candidates rank above i, so they are all of i's kind when none ranks
    // past it (or no particle of a later kind exists).
    if (sameKindContact[k] || (kRanksPastKind && highest >= grid.rankEnd(k)))
        return -1;
    const ParticleDescription self(k, static_cast<int32_t>(i), 0);
    return pairsOnly(out, pi, self, *descriptions[k], position, candidates, count) ? 1 : 0;
}

int Fluids::DensityPass::walkKindWide(int k, unsigned int& i, const Vector2& gravity, float gravityScale)
{
    // Entries are listed particles: without particles of later kinds, no
    // candidate can rank past k's slots, and the search need not look.
    bool laterKinds = false;
    for (int kind = k + 1; kind < NUM_FLUID_TYPES; ++kind)
        laterKinds |= fluids.mFluids[static_cast<size_t>(kind)].particleSet->mNumParticles > 0;
    return laterKinds ? walkKindWideAs<true>(k, i, gravity, gravityScale)
                      : walkKindWideAs<false>(k, i, gravity, gravityScale);
}

template <bool kRanksPastKind>
inline int Fluids::DensityPass::walkKindWideAs(int k, unsigned int& i, const Vector2& gravity, float gravityScale)
{
    // Pair-only walks remove nothing, so the kind's slots stay as they are.
    const unsigned int end = _slotEnd(*fluids.mFluids[static_cast<size_t>(k)].particleSet);
    PairOutput out(*this);
    for (; i < end; ++i) {
        FluidParticle& p = pools[k][i];
        if (!p.mActive)
            continue;
        p.mForce -= gravity * p.mMass * gravityScale;
        if (p.mCellIndex < 0)
            continue;
        uint32_t count;
        const int walked = scanWide<kRanksPastKind>(out, k, i, count);
        if (walked != 1) {
            out.finish(fluids);
            return walked;
        }
    }
    out.finish(fluids);
    return 1;
}
#endif

bool Fluids::DensityPass::scan(int k, unsigned int i)
{
    FluidParticle& pi = pools[k][i];
    const FluidDescription& desc = *descriptions[k];
    // Nothing moves during the pass.
    const Vector2 position = pi.mPos;
    const ParticleDescription self(k, static_cast<int32_t>(i), 0);
    const int32_t selfRank = grid.visitRank(k, static_cast<int32_t>(i));
    const bool steam = k == RururuvoConstants::FT_STEAM;
    const float radiusSqr = desc.interactionRadiusSqr;
    bool reacted = false;
    const ParticleDescription* const handles = grid.handles();
    FluidParticle* const* const records = grid.records();

    const NeighborList& around = fluids.mNeighborGrid->data[pi.mCellIndex];
    uint32_t count;
    int32_t highest;
    if (!grid.contiguous()) {
        count = gather(around, 0, grid.begin(around.cells[0]), selfRank, position, radiusSqr);
        highest = highestRank(count);
    }
#if defined(FLUIDS_WIDE_COLLECT)
    else if (wide) {
        count = gatherWide(pi.mCellIndex, selfRank, position, radiusSqr, highest);
    }
#endif
    else {
        count = gatherAll(pi.mCellIndex, selfRank, position, radiusSqr);
        highest = highestRank(count);
    }
    const uint32_t* found = candidates;
    // Candidates rank above i, so they are all of i's kind when none ranks
    // past it.
    PairOutput out(*this);
    if (!sameKindContact[k] && highest < grid.rankEnd(k)) {
        const bool open = pairsOnly(out, pi, self, desc, position, found, count);
        out.finish(fluids);
        return open;
    }
    PairSink sink(out, pi, self, desc);
    Measures measures;
    // One loop over the candidates, measuring four at a time; a walk that
    // starts again after an edit measures afresh at its first candidate.
    for (uint32_t c = 0; c < count; ++c) {
        const uint32_t t = c & 3u;
        if (t == 0)
            measure(found + c, position, measures);
        const uint32_t m = found[c];
        const ParticleDescription hj = handles[m];
        const int kj = hj.fluidType;
        FluidParticle& pj = *records[m];
        const Measure& measured = measures.of[t];
        const float r = measured.distance;
        const Vector2 normal(measured.nx, measured.ny);
        if (!(r > 1e-6f))
            Logger::printf("QLH", Logger::SEVERITY_DEBUG, "zero dist!\n");
        if (out.pairCount >= MAX_PAIRS) {
            sink.store(fluids);
            return false;
        }

        if (!(steam && kj != RururuvoConstants::FT_STEAM))
            sink.add(m, measured);

        if (kj == k && !sameKindContact[kj])
            continue;
        if (r >= collisionDistance && !contactAtAnyDistance[kj] && !contactAtAnyDistance[k])
            continue;
        // Mud meeting mud reports every contact; any other contact that went
        // to a behaviour ends the particle's contacts.
        const bool sameKindMerge = kj == k && sameKindContact[k];
        if (reacted && !sameKindMerge)
            continue;
        CollisionBehavior* behavior = fluids.mBehaviorTable[k * NUM_FLUID_TYPES + kj];
        if (behavior) {
            behavior->mRecords.push_back(FluidCollisionRecord{self, hj, position + normal * r / 2.0f});
            if (!sameKindMerge)
                reacted = true;
        }

        // Steam exchanges heat only with mud.
        if (steam && kj != RururuvoConstants::FT_MUD)
            continue;
        const float delta = (pj.mFluidValue - pi.mFluidValue) * 0.5f *
                            (descriptions[kj]->heatConductivity + desc.heatConductivity);
        pi.mFluidValue += delta;
        pj.mFluidValue -= delta;
        const bool iBoils = pi.mFluidValue >= desc.boilTemperature;
        if (!iBoils && !(pj.mFluidValue >= descriptions[kj]->boilTemperature))
            continue;

        // Boiling removes and converts particles, which edits the lists and
        // the scan grid with them, and copies densities: the walk resumes
        // after j's entry.
        sink.store(fluids);
        const int slot = slotOf(around, m);
        const uint32_t edits = fluids.mListEdits;
        if (iBoils)
            fluids._boil(k, static_cast<int>(i));
        if (pj.mFluidValue >= descriptions[kj]->boilTemperature && pj.mActive)
            fluids._boil(kj, hj.index);
        if (!pi.mActive)
            return true;
        sink.reload();
        if (edits == fluids.mListEdits)
            continue;
        const int32_t cell = around.cells[slot];
        // When j's entry left, the next one moved into its place.
        const uint32_t from = m < grid.end(cell) && handles[m] == hj ? m + 1 : m;
        count = gather(around, slot, from, selfRank, position, radiusSqr);
        found = candidates;
        // The loop's step brings c to 0.
        c = static_cast<uint32_t>(-1);
    }
    sink.store(fluids);
    return true;
}

void Fluids::_boil(int fluidType, int index)
{
    const int target = mFluids[static_cast<size_t>(fluidType)].description.boilTarget;
    const ParticleDescription handle(fluidType, index, 1);
    if (target < 0)
        removeParticle(handle);
    else
        changeParticleToFluidType(target, handle);
}

void Fluids::_calculate_densities()
{
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        FluidParticleSet& set = *mFluids[static_cast<size_t>(type)].particleSet;
        if (set.mNumParticles <= 0)
            continue;
        const unsigned int end = _slotEnd(set);
        for (unsigned int i = 0; i < end; ++i) {
            set.mParticles[i].mDensity = 0.0f;
            set.mParticles[i].mNearDensity = 0.0f;
        }
    }
    mPairCount = 0;

    FluidParticleSet* sets[NUM_FLUID_TYPES];
    _particleSets(sets);
    mScanGrid.build(*mParticleGrid, sets);
    mScanGridLive = true;
    _scanParticles();
    mScanGridLive = false;
}

void Fluids::_scanParticles()
{
    mPassStopKind = NUM_FLUID_TYPES;
    mPassStopSlot = 0;
    DensityPass pass(*this);
    const Vector2 gravity(mGravity.x * mGravityDirection.x, mGravity.y * mGravityDirection.y);
    for (int k = 0; k < NUM_FLUID_TYPES; ++k) {
        FluidParticleSet& set = *mFluids[static_cast<size_t>(k)].particleSet;
        if (set.mNumParticles <= 0)
            continue;
        const float gravityScale = mFluids[static_cast<size_t>(k)].description.gravityScale;
        for (unsigned int i = 0; i < _slotEnd(set); ++i) {
#if defined(FLUIDS_WIDE_COLLECT)
            if (pass.wide && mScanGrid.contiguous()) {
                const int walked = pass.walkKindWide(k, i, gravity, gravityScale);
                if (walked == 1)
                    break;
                if (walked == 0) {
                    mPassStopKind = k;
                    mPassStopSlot = i;
                    return;
                }
                // Slot i has its gravity; its walk may have contacts.
                if (!pass.scan(k, i)) {
                    mPassStopKind = k;
                    mPassStopSlot = i;
                    return;
                }
                continue;
            }
#endif
            FluidParticle& p = set.mParticles[i];
            if (!p.mActive)
                continue;
            p.mForce -= gravity * p.mMass * gravityScale;
            if (p.mCellIndex >= 0 && !pass.scan(k, i)) {
                mPassStopKind = k;
                mPassStopSlot = i;
                return;
            }
        }
    }
}

} // namespace Rururuvo
