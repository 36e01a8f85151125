// The view camera: rotation matrices against Rodrigues' formula (Eigen's
// axis-angle rotation), the derived view matrix, projection and the far-to-near
// drawing order.
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Geometry/NumCamera.h"
#include "foundation/Numerics/Matrices/NumVector3.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Deleter that lets unique_ptr hand a camera back through MemDispose, so it is released even when
// a failing ASSERT leaves the test early.
struct CameraFree {
    void operator()(NumCamera* camera) const { MemDispose(camera); }
};
using CameraPtr = std::unique_ptr<NumCamera, CameraFree>;

// Element (r, c) sits at m[r * 3 + c]. Eigen stores matrices column by column by default, so
// mapping the nine doubles directly would give the transpose.
Eigen::Matrix3d RowMajor(const double* m)
{
    Eigen::Matrix3d out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out(r, c) = m[r * 3 + c];
    return out;
}

// Rodrigues' rotation by angle (degrees) about axis, right-handed.
Eigen::Matrix3d Rodrigues(const double* axis, double degrees)
{
    // AngleAxisd needs a unit axis. Normalising makes {0, 0, 5} and {0, 0, 1} describe the same
    // rotation.
    const Eigen::Vector3d u = Eigen::Vector3d(axis[0], axis[1], axis[2]).normalized();
    return Eigen::AngleAxisd(degrees * kPi / 180.0, u).toRotationMatrix();
}

Eigen::Matrix3d RotationMatrix(const double* axis, double degrees)
{
    double m[9];
    NumRotationMatrix(m, axis, degrees);
    return RowMajor(m);
}

}  // namespace

TEST(NumCamera, RotationMatrixRotatesTheOtherWayRoundThanRodrigues)
{
    const double axes[][3] = {{1, 0, 0}, {0, 0, 5}, {1, 2, 3}, {-0.3, 0.7, -2}};
    for (const auto& axis : axes) {
        for (double degrees : {0.0, 30.0, 90.0, -135.0, 180.0, 271.5}) {
            const Eigen::Matrix3d r = RotationMatrix(axis, degrees);
            // The angle is negated because NumRotationMatrix turns clockwise where Rodrigues'
            // formula turns counter-clockwise; at 0 and 180 degrees the two agree anyway.
            EXPECT_TRUE(r.isApprox(Rodrigues(axis, -degrees), 1e-14)) << degrees << "\n" << r;
            // Determinant +1 rules out a reflection.
            EXPECT_NEAR(r.determinant(), 1.0, 1e-14);
            // The axis stays where it is.
            const Eigen::Vector3d a(axis[0], axis[1], axis[2]);
            EXPECT_TRUE((r * a).isApprox(a, 1e-14));
        }
    }
    const double zero[3] = {0, 0, 0};
    // A zero axis is accepted but gives no rotation: of Rodrigues' formula just the term
    // cos(angle) times the identity survives, and cos 60 is 0.5.
    EXPECT_TRUE(RotationMatrix(zero, 60.0).isApprox(0.5 * Eigen::Matrix3d::Identity(), 1e-15));
}

TEST(NumCamera, CrossProduct)
{
    double a[3] = {1, 2, 3};
    const double b[3] = {-4, 0.5, 2};
    double out[3] = {7, 7, 7};
    NumCross3(a, b, out);
    // By hand this is (2*2 - 3*0.5, 3*(-4) - 1*2, 1*0.5 - 2*(-4)) = (2.5, -14, 8.5). These values
    // are exact in binary, hence the comparison without a tolerance.
    const Eigen::Vector3d expected = Eigen::Vector3d(1, 2, 3).cross(Eigen::Vector3d(-4, 0.5, 2));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], expected[i]);
    NumCross3(a, b, a);  // the output may be an input
    // The second and third components still need the old a[0], so this holds only if the inputs
    // are read before the first component is stored.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], expected[i]);
    // With a null input the output keeps its old values, and a null output must be tolerated as
    // well.
    NumCross3(nullptr, b, out);
    NumCross3(a, b, nullptr);
    EXPECT_EQ(out[0], expected[0]);
}

TEST(NumCamera, FreshCameraLooksDownTheNegativeZAxis)
{
    CameraPtr camera(NumCameraCreate());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->scale, 1.0);
    EXPECT_EQ(camera->distance, 1.0);
    const double xAxis[3] = {1, 0, 0};
    // Looking straight down -z is an elevation of 90 degrees with no azimuth, which leaves a
    // single quarter turn about x.
    EXPECT_TRUE(RowMajor(camera->view).isApprox(Rodrigues(xAxis, 90.0), 1e-15)) << RowMajor(camera->view);

    // The target lies on the viewing axis, one distance beyond the eye.
    const double target[3] = {0, 0, -1};
    double projected[2] = {9, 9};
    // The return value is the depth, here 1 - z = 1 - (-1) = 2.
    EXPECT_NEAR(NumCameraProject(camera.get(), target, projected), 2.0, 1e-15);
    EXPECT_NEAR(projected[0], 0.0, 1e-15);
    EXPECT_NEAR(projected[1], 0.0, 1e-15);
    // Perspective: a point off the axis shrinks with depth; scale multiplies.
    ASSERT_EQ(NumCameraSet(camera.get(), nullptr, nullptr, 3.0, nullptr), kStatusOk);
    const double offAxis[3] = {0.5, 2.0, -3.0};
    // Depth is 1 - (-3) = 4, and each coordinate becomes scale * value / depth: 0.375 and 1.5.
    EXPECT_NEAR(NumCameraProject(camera.get(), offAxis, projected), 4.0, 1e-15);
    EXPECT_NEAR(projected[0], 3.0 * 0.5 / 4.0, 1e-15);
    EXPECT_NEAR(projected[1], 3.0 * 2.0 / 4.0, 1e-15);
    // A point behind the eye is held at the smallest depth.
    const double behind[3] = {0, 0, 5};
    // The raw depth 1 - 5 = -4 is raised to 1.2e-6, so the perspective division never meets a zero
    // or negative depth.
    EXPECT_EQ(NumCameraProject(camera.get(), behind, projected), 1.2e-6);
    EXPECT_EQ(NumCameraProject(nullptr, behind, projected), 0.0);
}

TEST(NumCamera, ViewMatrixIsElevationAzimuthAndUserRotation)
{
    CameraPtr camera(NumCameraCreate());
    const double eye[3] = {50, 10, -20};
    const double target[3] = {200, 200, 200};
    const double userAxis[3] = {1, 1, 0};
    double user[9];
    NumRotationMatrix(user, userAxis, 25.0);
    // A scale of 0 and null pointers mean "leave as it is"; the eye, target and rotation given
    // here replace the old ones.
    ASSERT_EQ(NumCameraSet(camera.get(), eye, target, 0.0, user), kStatusOk);

    // Eye minus target. All three components are negative, so the angles below come out right only
    // if the quadrant is respected: azimuth is about -128.3 degrees, elevation about -42.3.
    const Eigen::Vector3d p(-150, -190, -220);
    EXPECT_NEAR(camera->distance, p.norm(), 1e-12);
    // The axis carries the sign of p.x: -150 normalises to (0, 0, -1), which reverses the sense of
    // the azimuth turn. The elevation axis likewise takes its sign from -p.z.
    const double azimuthAxis[3] = {0, 0, p.x()};
    const double elevationAxis[3] = {-p.z(), 0, 0};
    const double azimuth = std::atan2(p.y(), p.x()) * 180.0 / kPi;
    const double elevation = std::atan2(p.z(), std::hypot(p.x(), p.y())) * 180.0 / kPi;
    // The product acts from right to left on a column vector: user rotation first, then azimuth,
    // then elevation. Swapping factors gives a different view.
    const Eigen::Matrix3d expected =
        Rodrigues(elevationAxis, -elevation) * Rodrigues(azimuthAxis, -azimuth) * RowMajor(user);
    EXPECT_TRUE(RowMajor(camera->view).isApprox(expected, 1e-13)) << RowMajor(camera->view);

    double gotEye[3], gotTarget[3], gotScale = 0, gotRotation[9];
    ASSERT_EQ(NumCameraGet(camera.get(), gotEye, gotTarget, &gotScale, gotRotation), kStatusOk);
    EXPECT_EQ(gotEye[1], 10.0);
    EXPECT_EQ(gotTarget[2], 200.0);
    EXPECT_EQ(gotScale, 1.0);  // scale 0 kept the old one
    // The getter returns the user rotation as it was set, not the combined view matrix.
    EXPECT_EQ(gotRotation[4], user[4]);
}

TEST(NumCamera, CoincidentEyeAndTargetAndNullCamera)
{
    CameraPtr camera(NumCameraCreate());
    const double point[3] = {1, 2, 3};
    // With eye and target in one place the distance is zero and no viewing direction exists.
    EXPECT_EQ(NumCameraSet(camera.get(), point, point, 0.0, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(NumCameraGet(camera.get(), nullptr, nullptr, nullptr, nullptr), kStatusIllegalArgument);
    // Null cameras are not treated alike: setting one reports success, while reading or updating
    // one is an illegal argument.
    EXPECT_EQ(NumCameraSet(nullptr, point, nullptr, 1.0, nullptr), kStatusOk);
    EXPECT_EQ(NumCameraGet(nullptr, nullptr, nullptr, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(NumCameraUpdate(nullptr), kStatusIllegalArgument);
}

namespace {

// State handed to FetchPoint through its untyped user pointer. Indices start at 0, so a failAt of
// -1 never triggers a failure.
struct PointList {
    const double (*points)[3];
    int32_t failAt;
};

StatusCode FetchPoint(int32_t index, double* point, void* user)
{
    const auto* list = static_cast<const PointList*>(user);
    // Returns before point is written, so on failure the caller has nothing but the status to go
    // by.
    if (index == list->failAt) return kStatusFileReadFailed;
    for (int i = 0; i < 3; ++i) point[i] = list->points[index][i];
    return kStatusOk;
}

}  // namespace

TEST(NumCamera, ProjectPointsSortedFromFarToNear)
{
    CameraPtr camera(NumCameraCreate());
    // Depths 1, 3, 2 for the fresh camera (depth = 1 - z on the axis).
    const double points[][3] = {{0, 0, 0}, {0.3, 0, -2}, {0, 0.4, -1}};
    PointList list{points, -1};
    int32_t indices[3] = {};
    double projected[6] = {};
    ASSERT_EQ(NumProjectPointsSorted(3, indices, projected, camera.get(), FetchPoint, &list), kStatusOk);
    // Depths 3, 2, 1 belong to points 1, 2, 0; drawn in this order, nearer points cover farther
    // ones.
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(indices[2], 0);
    // The projected points stay in fetch order.
    EXPECT_NEAR(projected[2], 0.1, 1e-15);
    // Point i occupies entries 2i and 2i + 1, so this is y of point 2: 0.4 / 2. Entry 2 above is x
    // of point 1: 0.3 / 3.
    EXPECT_NEAR(projected[5], 0.2, 1e-15);

    list.failAt = 1;
    // The status of the failing callback comes back unchanged, so callers can tell a fetch error
    // from a bad argument.
    EXPECT_EQ(NumProjectPointsSorted(3, indices, projected, camera.get(), FetchPoint, &list),
              kStatusFileReadFailed);
    // A count of zero is an error here, not an empty success.
    EXPECT_EQ(NumProjectPointsSorted(0, indices, projected, camera.get(), FetchPoint, &list),
              kStatusIllegalArgument);
    EXPECT_EQ(NumProjectPointsSorted(3, nullptr, projected, camera.get(), FetchPoint, &list),
              kStatusIllegalArgument);
    EXPECT_EQ(NumProjectPointsSorted(3, indices, projected, camera.get(), nullptr, &list),
              kStatusIllegalArgument);
}
