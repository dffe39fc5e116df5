#pragma once
// Split passes of several threads over the same items, swept together. Each plot of a page
// reads the whole data set, and passes run apart each stream it from memory: with three plots
// the memory, not the cores, sets the time. The first split passes of a group's members share
// one sweep instead: each range of their common bounds goes to one thread, which takes it in
// chunks and hands every chunk to each pass in turn while the chunk is in the core's cache.
#include <cstddef>
#include <functional>
#include <vector>

namespace ae {

class ThreadCrew;

// Bounds of a split pass: 0 = b[0] <= b[1] <= ... <= b[k] = items; range i is [b[i], b[i+1]).
using RangeBounds = std::vector<std::size_t>;

// The even bounds of `parts` ranges (at least one) of `items`: b[i] = items * i / parts.
RangeBounds EvenBounds(std::size_t items, unsigned parts);

struct SweepPass {
    std::size_t items = 0;
    unsigned parts = 1;  // when the pass runs alone
    // In the sweep of a group; below 2 the pass is not to be swept, and its member leaves the
    // group (so that the others do not wait for the pass to end).
    unsigned sweptParts = 0;
    // The bounds the pass needs, made from the even ones, ranges dropped or moved (null: the
    // even ones).
    std::function<RangeBounds(const RangeBounds&)> adjust;
    // Called once with the bounds before any run; false: the pass runs nothing (null: true).
    std::function<bool(const RangeBounds&)> prepare;
    // Items [from, to) of range `range`. Each range comes in one or more calls, in order, one
    // at a time; the first starts at the range's start, and an empty range has one call.
    std::function<void(std::size_t range, std::size_t from, std::size_t to)> run;
};

// Runs `pass` over its ranges on the cores; returns the bounds it ran over, empty when
// `prepare` refused. The first range to fail (the lowest) has its exception rethrown once all
// have ended. The first split pass of a member of a sweep group (RunSweepingTogether) is its
// share of the group's sweep: it waits until the sweep is done.
RangeBounds SweepRanges(const SweepPass& pass);

// A member about to run a pass that does not go through SweepRanges leaves its group first.
// Nothing on a thread that is no member.
void LeaveSweepGroup();

// Runs job(i) for i < count, each on a thread of its own (the caller's among them) that ends
// with the call: the jobs paint texts, and each thread that paints keeps fonts of its own,
// which Qt frees when the thread ends while the application is there. The jobs are the
// members of one sweep group: the group sweeps once every member has come with its first split
// pass. A member that leaves first (a job that ends, a pass that does not split) calls the
// sweep off, and every pass runs alone: a pass that costs more than its reading shares the
// cores better with the others that way. In a sweep, passes of other items or parts than the
// first, and all but the first with bounds of their own, run alone; so do the later passes of
// a member. `chunk`: items a sweep hands to each pass at a time. The first job to fail (the
// lowest i) has its exception rethrown once all have ended.
// Jobs after the first go to the threads of `crew` while it has them (and is not at other
// work), the rest to threads started for the call.
void RunSweepingTogether(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& job,
                         ThreadCrew* crew = nullptr);

}  // namespace ae
