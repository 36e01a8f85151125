// Weights for a set of points (count points of n doubles, point after point)
// whose weighted combination hits, or comes nearest to, the origin. The
// scattered-data interpolators move a target colour to the origin, find the
// weights of the neighbouring patches and mix the patches' data with them.
#pragma once
#include "foundation/System/StatusCode.h"

// Clears weights not above 0, then scales them to sum 1 (all 1/count when the
// sum is about 0); a sum within 1.2e-6 of 1 is left alone.
void NumNormalizeWeights(int count, double* weights);
// c = sum_j w_j p_j; combination and its squared norm each optional.
void NumCombineWeighted(int n, int count, const double* points, const double* weights, double* combination,
                        double* squaredNorm);
// w_j = 1 / |p_j|^power (power <= 0 means 2), normalised; a point at the
// origin takes all the weight.
StatusCode NumInverseDistanceWeights(int n, int count, const double* points, double power, double* squaredNorm,
                                     double* weights);
// Weights of the point of the points' affine hull nearest the origin; 20003
// for more than n + 1 points. The points are not changed.
StatusCode NumAffineWeights(int n, int count, const double* points, double* weights, double* squaredNorm);
// Least sum of squared weights with sum w = 1 and sum w p = 0 (bordered system).
StatusCode NumFitWeightsBordered(int n, int count, const double* points, double* weights, double* squaredNorm);
// The bordered system with inverse-distance point factors.
StatusCode NumFitWeightsInverseDistance(int n, int count, const double* points, double* weights,
                                        double* squaredNorm);
// Moves the weights towards the point of the convex hull nearest the origin
// by exact line searches towards one point at a time.
StatusCode NumMinNormWeights(int n, int count, const double* points, const double* startWeights, double* weights,
                             double tolerance, double* squaredNorm, bool nonNegative);
// The interpolators' entry point: affine weights when they do, otherwise the
// iterative nearest-point weights.
StatusCode NumFitConvexWeights(int n, int count, const double* points, double* weights, double tolerance,
                               double* squaredNorm, bool nonNegative);
