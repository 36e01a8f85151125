// Qhull's Delaunay triangulation of 3-D points ("d Qt Qbb Qz"), the peer of
// the simplex mesh and the gamut hull in the benchmarks.
#pragma once
extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <cstdio>
#include <random>
#include <utility>
#include <vector>

class QhullDelaunay {
public:
    explicit QhullDelaunay(const std::vector<double>& coordinates)
    {
        qh_zero(&qh_, stderr);
        std::vector<coordT> points(coordinates.begin(), coordinates.end());
        ok_ = qh_new_qhull(&qh_, 3, static_cast<int>(points.size() / 3), points.data(), False,
                           const_cast<char*>("qhull d Qt Qbb Qz"), nullptr, stderr) == 0;
        points_ = std::move(points);
    }
    ~QhullDelaunay()
    {
        qh_freeqhull(&qh_, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(&qh_, &curlong, &totlong);
    }
    QhullDelaunay(const QhullDelaunay&) = delete;
    QhullDelaunay& operator=(const QhullDelaunay&) = delete;

    bool ok() const { return ok_; }
    // The triangulation is counted so that it is complete.
    int Simplices()
    {
        int count = 0;
        for (facetT* facet = qh_.facet_list; facet != nullptr && facet->next != nullptr; facet = facet->next)
            count += facet->upperdelaunay ? 0 : 1;
        return count;
    }
    // The Delaunay facet nearest the colour (lifted onto the paraboloid).
    facetT* Locate(const double* colour)
    {
        coordT point[4] = {colour[0], colour[1], colour[2], 0.0};
        qh_setdelaunay(&qh_, 4, 1, point);
        realT distance = 0;
        boolT outside = False;
        return qh_findbestfacet(&qh_, point, qh_ALL, &distance, &outside);
    }

private:
    qhT qh_;
    std::vector<coordT> points_;  // Qhull keeps pointing into them
    bool ok_ = false;
};

// 100000 colours (lightness 5..95, the two other coordinates -60..60), the
// queries of the location benchmarks.
inline const std::vector<double>& QueryColours()
{
    static const std::vector<double> colours = [] {
        constexpr int kColours = 100000;
        std::vector<double> c(kColours * 3);
        std::mt19937 random(100000);
        std::uniform_real_distribution<double> lightness(5.0, 95.0), chroma(-60.0, 60.0);
        for (int i = 0; i < kColours; ++i) {
            c[i * 3] = lightness(random);
            c[i * 3 + 1] = chroma(random);
            c[i * 3 + 2] = chroma(random);
        }
        return c;
    }();
    return colours;
}
