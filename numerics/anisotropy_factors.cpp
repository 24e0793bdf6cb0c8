#include "numerics/anisotropy_factors.h"

#include <cfloat>
#include <cmath>

namespace numerics {

const std::array<std::string_view, kFactorCatalogueSize> kFactorCatalogue = {
    "(15/2)[(k1-k)^2+(k2-k)^2+(k3-k)^2]/(3*k)^2",
    "exp{sqr[2((n1-n)^2+(n2-n)^2+(n3-n)^2)]}",
    "sqr{2[(n1-n)^2+(n2-n)^2+(n3-n)^2]}",
    "k1/k3",
    "ln(k1/k3)",
    "100(k1-k3)/k1",
    "(k1-k3)/k2",
    "(k1-k3)/k",
    "k1/k2",
    "ln(k1/k2)",
    "(k1-k2)/k",
    "2k1/(k2+k3)",
    "k2/k3",
    "ln(k2/k3)",
    "(k1+k2)/(2k3)",
    "(k1+k3)/(2k2)",
    "2k2/(k1+k3)",
    "1-k3/k2",
    "(2k1-k2-k3)/(k1-k3)",
    "[(k1+k2)/2-k3]/k",
    "(k2-k3)/k",
    "k1/sqr(k2*k3)",
    "(k1*k3)/(k2^2)",
    "(k1-k2)/[(k1+k2)/2-k3]",
    "(k1-k2)/(k2-k3)",
    "(k2-k3)/(k1-k2)",
    "1/sin{sqr[(k2-k3)/(k1-k3)]}",
    "(k2^2)/(k1*k3)",
    "k2(k1-k2)/[k1(k2-k3)]",
    "(k2/k3-1)/(k1/k2-1)",
    "(2n2-n1-n3)/(n1-n3)",
    "(2k2-k1-k3)/(k1-k3)",
    "(k1+k2-2k3)/(k1-k2)",
    "sqr{[(k1-k)^2+(k2-k)^2+(k3-k)^2]/3}/k",
    "(k1*k2*k3)^(1/3)",
    "k3(k1-k2)/[k1(k2-k3)]",
    "k3(k1-k2)/(k2^2-k1*k3)",
    "(k1-k2)(2k1-k2-k3)/[(k2-k3)(k1+k2-2k3)]",
};

namespace {

struct FactorFailure {};

// A step of a factor formula: carried in double precision, but every result
// must stay within the range of single precision, and every undefined
// operation fails the factor.
struct Num {
  double v;
};

inline Num Checked(double v) {
  if (!(std::fabs(v) <= FLT_MAX)) throw FactorFailure{};
  return Num{v};
}
inline Num operator+(Num a, Num b) { return Checked(a.v + b.v); }
inline Num operator-(Num a, Num b) { return Checked(a.v - b.v); }
inline Num operator*(Num a, Num b) { return Checked(a.v * b.v); }
inline Num operator/(Num a, Num b) {
  if (b.v == 0) throw FactorFailure{};
  return Checked(a.v / b.v);
}
inline Num Sqr(Num a) {  // the square root
  if (a.v < 0) throw FactorFailure{};
  return Checked(std::sqrt(a.v));
}
inline Num Ln(Num a) {
  if (a.v <= 0) throw FactorFailure{};
  return Checked(std::log(a.v));
}
inline Num Exp(Num a) { return Checked(std::exp(a.v)); }
inline Num Sin(Num a) { return Checked(std::sin(a.v)); }
inline Num Pow(Num base, Num exponent) {
  if (base.v < 0 && exponent.v != std::floor(exponent.v)) throw FactorFailure{};
  if (base.v == 0 && exponent.v < 0) throw FactorFailure{};
  return Checked(std::pow(base.v, exponent.v));
}
inline Num Square(Num a) { return a * a; }

inline float Store(double value) { return static_cast<float>(value); }

float Evaluate(int number, const FactorInputs& in) {
  const Num k1{in.k1}, k2{in.k2}, k3{in.k3}, km{in.km};
  const Num w1{in.w1}, w2{in.w2}, w3{in.w3}, w{in.w};
  const Num n1{in.n1}, n2{in.n2}, n3{in.n3}, n{in.n};
  const Num one{1}, two{2}, three{3};
  // Subtracted from the last square of factors 2 and 3: equal logarithms
  // give a negative root argument, so those factors print blank.
  const Num tiny{1E-20f};
  Num r{0};
  switch (number) {
    case 1: r = Num{7.5} * (Square(w1 - w) + Square(w2 - w) + Square(w3 - w)) / Square(three * w); break;
    case 2: r = Exp(Sqr(two * (Square(n1 - n) + Square(n2 - n) + (Square(n3 - n) - tiny)))); break;
    case 3: r = Sqr(two * (Square(n1 - n) + Square(n2 - n) + (Square(n3 - n) - tiny))); break;
    case 4: r = w1 / w3; break;
    case 5: r = Ln(w1 / w3); break;
    case 6: r = (w1 - w3) / w1 * Num{100}; break;
    case 7: r = (w1 - w3) / w2; break;
    case 8: r = (w1 - w3) / w; break;
    case 9: r = w1 / w2; break;
    case 10: r = Ln(w1 / w2); break;
    case 11: r = (w1 - w2) / w; break;
    case 12: r = w1 / (w2 + w3) * two; break;
    case 13: r = w2 / w3; break;
    case 14: r = Ln(w2 / w3); break;
    case 15: r = (w1 + w2) / (two * w3); break;
    case 16: r = (w1 + w3) / (two * w2); break;
    case 17: r = w2 / (w1 + w3) * two; break;
    case 18: r = one - w3 / w2; break;
    case 19: r = (two * k1 - k2 - k3) / (k1 - k3); break;
    case 20: r = ((w1 + w2) / two - w3) / w; break;
    case 21: r = (w2 - w3) / w; break;
    case 22: r = w1 / Sqr(w2 * w3); break;
    case 23: r = w1 / Square(w2) * w3; break;
    case 24: r = (k1 - k2) / ((k1 + k2) / two - k3); break;
    case 25: r = (k1 - k2) / (k2 - k3); break;
    case 26: r = (k2 - k3) / (k1 - k2); break;
    case 27: r = one / Sin(Sqr((k2 - k3) / (k1 - k3))); break;
    case 28: r = w2 / (w3 * w1) * w2; break;
    case 29: r = (w1 - w2) / ((w2 - w3) * w1) * w2; break;
    case 30: r = (k2 / k3 - one) / (k1 / k2 - one); break;
    case 31: r = (two * n2 - n1 - n3) / (n1 - n3); break;
    case 32: r = (two * k2 - k1 - k3) / (k1 - k3); break;
    case 33: r = (k1 + k2 - two * k3) / (k1 - k2); break;
    case 34: r = Sqr((Square(k1 - km) + Square(k2 - km) + Square(k3 - km)) / three) / km; break;
    case 35: r = Pow(w1 * w2 * w3, Num{1.0f / 3.0f}); break;
    case 36: r = (w1 - w2) / ((w2 - w3) * w1) * w3; break;
    case 37: r = (w1 - w2) / (w2 * w2 - w1 * w3) * w3; break;
    case 38: r = (k1 - k2) * (two * k1 - k2 - k3) / ((k1 + k2 - two * k3) * (k2 - k3)); break;
    default: throw FactorFailure{};
  }
  const float stored = Store(r.v);
  if (!std::isfinite(stored)) throw FactorFailure{};
  return stored;
}

}  // namespace

FactorInputs PrepareFactorInputs(float k1, float k2, float k3) {
  FactorInputs in;
  in.k1 = k1;
  in.k2 = k2;
  in.k3 = k3;
  if (k3 > 0) {
    in.kind = FactorCase::Positive;
    in.w1 = k1, in.w2 = k2, in.w3 = k3;
  } else if (k1 < 0) {
    in.kind = FactorCase::Negative;
    in.w1 = -k3, in.w2 = -k2, in.w3 = -k1;
  } else {
    in.kind = FactorCase::Mixed;
    in.w1 = k1, in.w2 = k2, in.w3 = k3;
  }
  in.km = Store((static_cast<double>(k1) + k2 + k3) / 3);
  in.w = Store((static_cast<double>(in.w1) + in.w2 + in.w3) / 3);
  if (in.w3 > 0) {
    in.n1 = Store(std::log(static_cast<double>(in.w1)));
    in.n2 = Store(std::log(static_cast<double>(in.w2)));
    in.n3 = Store(std::log(static_cast<double>(in.w3)));
  }
  in.n = Store((static_cast<double>(in.n1) + in.n2 + in.n3) / 3);
  return in;
}

float ComputeFactor(int number, const FactorInputs& in) {
  try {
    return Evaluate(number, in);
  } catch (const FactorFailure&) {
    return kFailedFactor;
  }
}

}  // namespace numerics
