// Computes the background pictures of the gamut display and writes them as
// PNG files: "abDiagram" (the a*b* plane at L* 70, a* and b* from -120 to
// 120), "uvDiagram" (u' and v' from 0 to 0.7) and "Shoesole" (x and y from
// 0 to 1). The chromaticity diagrams fill the spectral locus of the 2 degree
// observer, closed by the purple line, with the colour of each chromaticity
// in sRGB (negative primaries clipped, the brightest one at full drive). The axes match TGamutDisplay::ColorToPoint: the first
// pixel column and the last one are the ends of the range.
//   make_gamut_diagrams <output folder> [size]
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const QRgb kOutside = qRgb(255, 255, 255);
const QRgb kAxis = qRgb(150, 150, 150);
const QColor kLocus(60, 60, 60);

// D50 XYZ to linear sRGB (Bradford-adapted, as published by B. Lindbloom).
constexpr double kXyzToRgb[3][3] = {
    {3.1338561, -1.6168667, -0.4906146},
    {-0.9787684, 1.9161415, 0.0334540},
    {0.0719453, -0.2289914, 1.4052427},
};

double Encode(double linear)
{
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Linear sRGB of an XYZ colour (Y 1 the white).
void LinearRgb(const double* xyz, double* rgb)
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = kXyzToRgb[i][0] * xyz[0] + kXyzToRgb[i][1] * xyz[1] + kXyzToRgb[i][2] * xyz[2];
}

QRgb Encoded(const double* rgb)
{
    auto byte = [](double v) { return std::clamp(int(Encode(v) * 255 + 0.5), 0, 255); };
    return qRgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

// The colour of a chromaticity: negative primaries clipped, the brightest
// one at full drive.
QRgb ChromaticityColor(double x, double y)
{
    if (y <= 0) return kOutside;
    const double xyz[3] = {x / y, 1.0, (1 - x - y) / y};
    double rgb[3];
    LinearRgb(xyz, rgb);
    const double top = std::max({rgb[0], rgb[1], rgb[2]});
    if (!(top > 0)) return kOutside;
    for (double& v : rgb) v = std::max(v, 0.0) / top;
    return Encoded(rgb);
}

// An a*b* colour at the lightness, each primary clipped into the display.
QRgb LabColor(double lightness, double a, double b)
{
    const double lab[3] = {lightness, a, b};
    double xyz[3] = {};
    ColorConvertCIE(kColorLab, lab, kColorXYZ, xyz);
    for (double& v : xyz) v /= 100.0;
    double rgb[3];
    LinearRgb(xyz, rgb);
    return Encoded(rgb);
}

// The chromaticities of the observer's 36 bands.
QPolygonF SpectralLocus(bool uv)
{
    QPolygonF locus;
    const SpectralObserver& observer = kObserver2Degree;
    for (int band = 0; band < 36; ++band) {
        const double sum = observer.x[band] + observer.y[band] + observer.z[band];
        if (sum <= 0) continue;
        const double x = observer.x[band] / sum, y = observer.y[band] / sum;
        if (uv) {
            const double d = -2 * x + 12 * y + 3;
            locus << QPointF(4 * x / d, 9 * y / d);
        } else {
            locus << QPointF(x, y);
        }
    }
    return locus;
}

QImage Chromaticity(int size, bool uv)
{
    const double range = uv ? 0.7 : 1.0;
    const QPolygonF locus = SpectralLocus(uv);
    QImage image(size, size, QImage::Format_RGB32);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double a = range * column / (size - 1);
            const double b = range * (size - 1 - row) / (size - 1);
            QRgb color = kOutside;
            if (locus.containsPoint(QPointF(a, b), Qt::OddEvenFill)) {
                double x = a, y = b;
                if (uv) {
                    const double d = 6 * a - 16 * b + 12;
                    x = 9 * a / d;
                    y = 4 * b / d;
                }
                color = ChromaticityColor(x, y);
            }
            image.setPixel(column, row, color);
        }
    }
    QPainter painter(&image);
    painter.setPen(kLocus);
    QPolygonF scaled;
    for (const QPointF& point : locus)
        scaled << QPointF(point.x() / range * (size - 1), (1 - point.y() / range) * (size - 1));
    painter.drawPolygon(scaled);
    return image;
}

QImage AbPlane(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double lab[3] = {70, -120 + 240.0 * column / (size - 1), 120 - 240.0 * row / (size - 1)};
            image.setPixel(column, row, LabColor(lab[0], lab[1], lab[2]));
        }
    }
    const int centre = (size - 1) / 2;
    for (int i = 0; i < size; ++i) {
        image.setPixel(centre, i, kAxis);
        image.setPixel(i, centre, kAxis);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_gamut_diagrams <output folder> [size]\n");
        return 2;
    }
    QGuiApplication::setDesktopSettingsAware(false);
    const std::string folder = argv[1];
    const int size = argc > 2 ? std::atoi(argv[2]) : 300;
    if (size < 16 || size > 4000) return 2;
    bool ok = AbPlane(size).save(QString::fromStdString(folder + "/abDiagram.png"));
    ok = Chromaticity(size, true).save(QString::fromStdString(folder + "/uvDiagram.png")) && ok;
    ok = Chromaticity(size, false).save(QString::fromStdString(folder + "/Shoesole.png")) && ok;
    return ok ? 0 : 1;
}
