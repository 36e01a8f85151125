// The CIECAM02 colour-appearance model: XYZ to lightness J, colourfulness M and
// hue h and back, under fixed viewing conditions. One read-only default
// instance (D50, L_A 31.83, Y_b 20, average surround) serves the colour kernel.
#pragma once

// The viewing conditions of a model: adopted white (Y = 100 scale), adapting
// luminance L_A in cd/m2, relative background luminance Y_b, surround
// constants c, Nc, F and the degree of adaptation D (0..1).
struct CIECAM02Conditions {
    double white[3];
    double LA;
    double Yb;
    double c;
    double Nc;
    double F;
    double D;
};

class CIECAM02Model {
public:
    // The default conditions: white D50 (96.42, 100, 82.49), L_A 31.83, Y_b 20,
    // c 0.69, Nc 1, F 1, full adaptation.
    CIECAM02Model();
    explicit CIECAM02Model(const CIECAM02Conditions& conditions);

    // J, M, h (degrees, 0 up to 360) of an XYZ stimulus.
    void XYZToJMh(const double* xyz, double* jmh) const;
    // XYZ of J, M, h; J below 0.01 is taken as 0.01.
    void JMhToXYZ(double J, double M, double h, double* xyz) const;
    // J of the achromatic stimulus X = Y = Z = luminance.
    double GreyJ(double luminance) const;

    const CIECAM02Conditions& Conditions() const { return conditions_; }
    double LuminanceAdaptation() const { return FL_; }  // F_L

private:
    void SetUp();
    void PostAdaptedResponses(const double* rgbc, double* responses) const;

    CIECAM02Conditions conditions_;
    double Di_[3];
    double FL_;
    double n_;
    double Nbb_;  // equal to N_cb
    double z_;
    double Aw_;
    double chromaFactor_;  // (1.64 - 0.29^n)^0.73
    double inverseCz_;     // 1 / (c z)
    double hundredOverFL_;
    double FLQuarter_;         // F_L^0.25
    double inverseFLQuarter_;  // 1 / F_L^0.25
};

// The process-wide default model, built before first use and never changed.
const CIECAM02Model& CIECAM02DefaultModel();
