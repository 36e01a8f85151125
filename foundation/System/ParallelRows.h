// Rows of a picture worked on by several threads: every row is done once, by
// whichever thread takes it next, so a row's result must not depend on which
// thread did it or when. The calling thread works too and is the only one
// that reports progress, so that a progress callback (which may show and
// pump a window) always runs where it was called from.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <functional>

// The threads worth using for work of this many units (pixels, say): those
// the process may run on, at most one per minimumPerThread units and at most
// rows; at least 1.
int32_t ParallelThreadCount(int64_t units, int64_t minimumPerThread, int32_t rows);

// Does row(worker, y) for every y in 0..rows - 1 with worker in 0..threads - 1
// (each worker index is used by one thread at a time, so per-worker scratch
// needs no lock). As rows finish, done(last) is called on the calling thread
// with the count of rows finished so far minus one, also while it waits for
// the other threads' last rows; on one thread that is after every row, with
// the row just done. The first failure of a row or of done stops the run:
// the rows under way are finished, no new one is begun, done is not called
// again, and that status is answered. A thread that cannot be started leaves
// its rows to the others.
StatusCode ParallelRows(int32_t rows, int32_t threads, const std::function<StatusCode(int32_t, int32_t)>& row,
                        const std::function<StatusCode(int32_t)>& done);
