// The fit of a scanned strip to its expected colours. A fit tries about 2n
// candidates in each of up to 20 rounds and slides each over up to
// |n - m| + 1 offsets, some 10^8 colour differences for full lists. Two
// things keep that quick without changing a result: every colour difference
// a fit can need is computed once, and a slide that a lower bound already
// shows to pass the limit is not summed (the search would abandon it).
#include "measuring/Correlation/StripFit.h"

#include "measuring/Correlation/StripRunDistance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kFitCountPenalty = 160.0;
constexpr int kFitRounds = 20;
// Rounding moves a sum of at most 2 x kLvListCapacity non-negative distances,
// however ordered, by far less than this fraction of it.
constexpr double kFitSumSlack = 1e-12;

// A list being fitted, as rows of the fit's distance table: every entry is
// an entry of the list the fit started from or an inserted gap.
struct FitRows {
    int32_t count = 0;
    std::array<int32_t, kLvListCapacity> rows{};
};

// The rows with the entry at `at` removed, or with a gap inserted before it.
FitRows Edited(const FitRows& fit, int32_t at, bool insertGap, int32_t gapRow)
{
    FitRows out;
    auto next = std::copy_n(fit.rows.begin(), at, out.rows.begin());
    if (insertGap) *next++ = gapRow;
    std::copy(fit.rows.begin() + at + (insertGap ? 0 : 1), fit.rows.begin() + fit.count, next);
    out.count = fit.count + (insertGap ? 1 : -1);
    return out;
}

// The distance of every pair a fit can form: row r (an entry of the starting
// list, or the gap row) against expected entry j, at [r x m + j]. A slide
// takes the shorter run's entry first, so both orders are kept, each built
// when first used.
class FitTable {
public:
    FitTable(const LvLabList& list, const LvLabList& expected) : list_(list), expected_(expected) {}

    int32_t ExpectedCount() const { return expected_.count; }
    int32_t GapRow() const { return list_.count; }

    FitRows StartRows() const
    {
        FitRows start;
        start.count = list_.count;
        for (int32_t i = 0; i < start.count; ++i) start.rows[i] = i;
        return start;
    }

    const double* Distances(bool listFirst) { return Built(listFirst).distances.data(); }
    // For each row, the first row with the same distances bit for bit: rows
    // that are twins make the same candidates and the same sums.
    const int32_t* Twins(bool listFirst) { return Built(listFirst).twins.data(); }

private:
    struct Order {
        bool built = false;
        std::vector<double> distances;
        std::vector<int32_t> twins;
    };

    Order& Built(bool listFirst)
    {
        Order& order = orders_[listFirst ? 1 : 0];
        if (order.built) return order;
        order.built = true;
        const int32_t m = expected_.count;
        order.distances.assign(static_cast<size_t>(list_.count + 1) * m, kLvSkippedPair);  // the gap row stays skipped
        for (int32_t r = 0; r < list_.count; ++r)
            for (int32_t j = 0; j < m; ++j)
                order.distances[r * m + j] = listFirst ? LvPairOrSkip(list_.items[r], expected_.items[j])
                                                       : LvPairOrSkip(expected_.items[j], list_.items[r]);
        std::vector<uint64_t> hashes(list_.count + 1);
        order.twins.resize(list_.count + 1);
        const auto row = [&](int32_t r) { return order.distances.data() + static_cast<size_t>(r) * m; };
        for (int32_t r = 0; r <= list_.count; ++r) {
            hashes[r] = RowHash(row(r), m);
            order.twins[r] = r;
            for (int32_t q = 0; q < r; ++q)
                if (order.twins[q] == q && hashes[q] == hashes[r] &&
                    (m == 0 || std::memcmp(row(q), row(r), sizeof(double) * m) == 0)) {
                    order.twins[r] = q;
                    break;
                }
        }
        return order;
    }

    static uint64_t RowHash(const double* row, int32_t m)
    {
        uint64_t hash = 14695981039346656037u;  // FNV-1a over the bytes
        const auto* bytes = reinterpret_cast<const unsigned char*>(row);
        for (size_t i = 0; i < sizeof(double) * m; ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
        return hash;
    }

    const LvLabList list_;
    const LvLabList& expected_;
    std::array<Order, 2> orders_;
};

// Lower bounds of the slides of one round's candidates. A candidate pairs
// the current rows with the expected entries along one diagonal (row index
// less expected index) up to its edit and along the neighbouring diagonal
// after it, so the sum of a slide is, but for rounding, the sum of the first
// cells of one diagonal and the last cells of another: both kept per
// diagonal. Skipped pairs add nothing; a distance that is not a number makes
// the bound not a number, which never rules a slide out.
class FitRoundBounds {
public:
    // The current rows against the expected entries, the shorter run's entry
    // first as in the table given.
    void Prepare(const FitRows& fit, const double* distances, int32_t m, bool listShorter)
    {
        n_ = fit.count;
        m_ = m;
        stride_ = std::min(n_, m_) + 1;
        listShorter_ = listShorter;
        // One empty diagonal beyond each end serves the candidates whose
        // slide leaves no cells on a side of the edit.
        heads_.assign(static_cast<size_t>(n_ + m_ + 3) * stride_, 0.0);
        tails_.assign(heads_.size(), 0.0);
        for (int32_t diagonal = -m_; diagonal <= n_; ++diagonal) {
            const int32_t row = std::max(diagonal, 0), column = std::max(-diagonal, 0);
            const int32_t cells = std::max(0, std::min(n_ - row, m_ - column));
            double* head = &heads_[Index(diagonal)];
            double* tail = &tails_[Index(diagonal)];
            for (int32_t t = 0; t < cells; ++t) {
                head[t + 1] = head[t] + Counted(distances[fit.rows[row + t] * m + column + t]);
                const int32_t back = cells - 1 - t;
                tail[t + 1] = tail[t] + Counted(distances[fit.rows[row + back] * m + column + back]);
            }
        }
    }

    // The candidate with a gap inserted before row `at`, or with row `at`
    // removed, at a slide offset.
    double LowerBound(bool insertGap, int32_t at, int32_t offset) const
    {
        if (listShorter_) {
            // Candidate entry i meets expected entry offset + i.
            return Head(-offset, at) + (insertGap ? Tail(-offset - 1, n_ - at) : Tail(1 - offset, n_ - 1 - at));
        }
        // Expected entry e meets candidate entry offset + e.
        const int32_t before = std::clamp(at - offset, 0, m_);
        if (!insertGap) return Head(offset, before) + Tail(offset + 1, m_ - before);
        const int32_t gap = at - offset >= 0 && at - offset < m_ ? 1 : 0;
        return Head(offset, before) + Tail(offset - 1, m_ - before - gap);
    }

private:
    static double Counted(double distance) { return distance < 0.0 ? 0.0 : distance; }
    size_t Index(int32_t diagonal) const { return static_cast<size_t>(diagonal + m_ + 1) * stride_; }
    double Head(int32_t diagonal, int32_t cells) const { return heads_[Index(diagonal) + cells]; }
    double Tail(int32_t diagonal, int32_t cells) const { return tails_[Index(diagonal) + cells]; }

    int32_t n_ = 0, m_ = 0, stride_ = 1;
    bool listShorter_ = true;
    std::vector<double> heads_, tails_;
};

// The cost of fitting the rows to the expected list, exact whenever it is
// below limit; a candidate that cannot beat limit is only ever shown not to.
// lowerBoundAt (offset) bounds the sum of the slide at an offset from below.
template <typename LowerBoundAt>
double FitCost(const FitRows& fit, FitTable& table, double limit, LowerBoundAt lowerBoundAt)
{
    const int32_t m = table.ExpectedCount();
    const double penalty = kFitCountPenalty * std::abs(fit.count - m);
    if (penalty >= limit) return penalty;
    // A little slack keeps rounding from cutting off a sum that would just win.
    const double bound = (limit - penalty) * (1.0 + 1e-9);
    const int32_t* row = fit.rows.data();
    const bool listShorter = fit.count <= m;
    const double* distances = table.Distances(listShorter);
    return penalty + LvBoundedBestSlide(std::abs(fit.count - m), bound, nullptr, [&](int32_t offset, double runBound) {
               if (lowerBoundAt(offset) > runBound * (1.0 + kFitSumSlack)) return HUGE_VAL;
               if (listShorter)
                   return LvBoundedRunDistance(fit.count, runBound,
                                               [&](int32_t i) { return distances[row[i] * m + offset + i]; });
               return LvBoundedRunDistance(m, runBound, [&](int32_t i) { return distances[row[offset + i] * m + i]; });
           });
}

} // namespace

double LvFitToExpected(LvLabList& list, const LvLabList& expected)
{
    FitTable table(list, expected);
    const int32_t m = expected.count;
    FitRows fit = table.StartRows();
    double cost = FitCost(fit, table, HUGE_VAL, [](int32_t) { return 0.0; });
    std::array<FitRoundBounds, 2> bounds;
    for (int round = 0; round < kFitRounds; ++round) {
        FitRows best;
        int32_t bestAt = 0;
        bool bestInsertsGap = false;
        double bestCost = HUGE_VAL;
        bool found = false;
        std::array<bool, 2> prepared{};
        // Deletions first; an insertion wins only when strictly cheaper.
        for (const bool insertGap : {false, true}) {
            const int32_t last = insertGap ? (fit.count < kLvListCapacity ? fit.count : -1) : fit.count - 1;
            const bool listShorter = fit.count + (insertGap ? 1 : -1) <= m;
            FitRoundBounds& roundBounds = bounds[listShorter ? 1 : 0];
            if (last >= 0 && !prepared[listShorter ? 1 : 0]) {
                roundBounds.Prepare(fit, table.Distances(listShorter), m, listShorter);
                prepared[listShorter ? 1 : 0] = true;
            }
            const int32_t* twins = table.Twins(listShorter);
            for (int32_t at = 0; at <= last; ++at) {
                // Removing a row, or putting the gap before one, next to its
                // twin makes the candidate just tried: it cannot do better.
                if (at > 0 && twins[fit.rows[at - 1]] == twins[insertGap ? table.GapRow() : fit.rows[at]]) continue;
                const FitRows candidate = Edited(fit, at, insertGap, table.GapRow());
                const double candidateCost = FitCost(candidate, table, bestCost, [&](int32_t offset) {
                    return roundBounds.LowerBound(insertGap, at, offset);
                });
                if (candidateCost < bestCost) {
                    best = candidate;
                    bestAt = at;
                    bestInsertsGap = insertGap;
                    bestCost = candidateCost;
                    found = true;
                }
            }
        }
        if (!found || bestCost > cost) break;
        fit = best;
        // The list takes the same edit, so that it ends as the edits leave it.
        if (bestInsertsGap)
            LvInsertAt(list, bestAt, kLvMissing);
        else
            LvRemoveAt(list, bestAt);
        cost = bestCost;
    }
    return cost;
}
